#include "extract/enhance/fill_white_islands.h"

#include <array>
#include <new>
#include <vector>

#include "extract/extract_types.h"

namespace zentrova {
namespace {

constexpr uint8_t kWhite = 255;
constexpr uint8_t kBlack = 0;
// A region of more than this many pixels is no speck and stays white.
constexpr int kMaxIslandPixels = 32;
// Room for the largest list a fill can build: 32 pixels plus the four
// neighbours of the entry that took it over the limit.
constexpr int kFillListSize = 50;

struct Cell {
  int row;
  int column;
};

// Whether a fill succeeds depends only on the white region of its start and
// on the start row: the region must have at most 32 pixels, keep off the
// border and have no pixel above the start row. A failed fill leaves its
// region as it was, and no later fill changes it (they blacken other regions
// only), while every later start in it lies at or below the failed start's
// row: all of them fail too. So the pixels a failed fill visited are marked,
// and a fill that meets a marked pixel fails at once, instead of exploring
// the region again. Without room for the marks (failed empty) every fill runs
// in full, with the same result.
class IslandFill {
 public:
  IslandFill(RowImage& image, std::vector<uint8_t>& failed) : image_(image), failed_(failed) {}

  // Fills the white region of the start pixel black; returns false and leaves
  // the region white when it turns out to be no island.
  bool Run(int start_row, int start_column) {
    count_ = 0;
    if (!Enter(start_row, start_column)) return false;
    for (int next = 0; next < count_; ++next) {
      if (!Expand(list_[next], start_row)) {
        Undo();
        return false;
      }
    }
    return true;
  }

 private:
  size_t Index(int row, int column) const { return size_t(row) * image_.width() + column; }
  bool KnownToFail(int row, int column) const {
    return !failed_.empty() && failed_[Index(row, column)] != 0;
  }

  // Enters a white neighbour; false when it belongs to a region known to fail.
  bool Enter(int row, int column) {
    if (KnownToFail(row, column)) return false;
    image_.At(column, row) = kBlack;
    list_[count_++] = {row, column};
    return true;
  }
  bool IsWhite(int row, int column) const { return image_.At(column, row) == kWhite; }

  bool Expand(Cell cell, int start_row) {
    const int r = cell.row;
    const int c = cell.column;
    if (c < 1 || c > image_.width() - 2 || r < 1 || r > image_.height() - 2) return false;
    if (IsWhite(r - 1, c)) {
      if (r == start_row || !Enter(r - 1, c)) return false;
    }
    if (IsWhite(r, c + 1) && !Enter(r, c + 1)) return false;
    if (IsWhite(r + 1, c) && !Enter(r + 1, c)) return false;
    if (IsWhite(r, c - 1) && !Enter(r, c - 1)) return false;
    return count_ <= kMaxIslandPixels;
  }

  void Undo() {
    for (int i = 0; i < count_; ++i) {
      image_.At(list_[i].column, list_[i].row) = kWhite;
      if (!failed_.empty()) failed_[Index(list_[i].row, list_[i].column)] = 1;
    }
  }

  RowImage& image_;
  std::vector<uint8_t>& failed_;
  std::array<Cell, kFillListSize> list_{};
  int count_ = 0;
};

}  // namespace

void FillWhiteIslands(const RowImage& orientation, RowImage& ridge_map) {
  std::vector<uint8_t> failed;
  try {
    failed.assign(size_t(ridge_map.width()) * size_t(ridge_map.height()), 0);
  } catch (const std::bad_alloc&) {
    failed.clear();
  }
  IslandFill fill(ridge_map, failed);
  const int width = ridge_map.width();
  for (int y = 0; y < ridge_map.height(); ++y) {
    const uint8_t* marks = orientation.Row(y);
    const uint8_t* row = ridge_map.Row(y);
    if (failed.empty()) {
      for (int x = 0; x < width; ++x)
        if ((marks[x] & kBackgroundBit) == 0 && row[x] == kWhite) fill.Run(y, x);
      continue;
    }
    // A white pixel next to one of a region known to fail (marked pixels stay
    // white) belongs to that region: it is marked as the scan passes, and
    // starts no fill.
    uint8_t* known_to_fail = &failed[size_t(y) * width];
    const uint8_t* above = y > 0 ? known_to_fail - width : nullptr;
    for (int x = 0; x < width; ++x) {
      if (row[x] != kWhite || known_to_fail[x]) continue;
      if ((x > 0 && known_to_fail[x - 1]) || (above && above[x])) {
        known_to_fail[x] = 1;
      } else if ((marks[x] & kBackgroundBit) == 0) {
        fill.Run(y, x);
      }
    }
  }
}

}  // namespace zentrova
