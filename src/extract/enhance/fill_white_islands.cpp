#include "extract/enhance/fill_white_islands.h"

#include <array>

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

class IslandFill {
 public:
  explicit IslandFill(RowImage& image) : image_(image) {}

  // Fills the white region of the start pixel black; returns false and leaves
  // the region white when it turns out to be no island.
  bool Run(int start_row, int start_column) {
    count_ = 0;
    Enter(start_row, start_column);
    for (int next = 0; next < count_; ++next) {
      if (!Expand(list_[next], start_row)) {
        Undo();
        return false;
      }
    }
    return true;
  }

 private:
  void Enter(int row, int column) {
    image_.At(column, row) = kBlack;
    list_[count_++] = {row, column};
  }
  bool IsWhite(int row, int column) const { return image_.At(column, row) == kWhite; }

  bool Expand(Cell cell, int start_row) {
    const int r = cell.row;
    const int c = cell.column;
    if (c < 1 || c > image_.width() - 2 || r < 1 || r > image_.height() - 2) return false;
    if (IsWhite(r - 1, c)) {
      if (r == start_row) return false;
      Enter(r - 1, c);
    }
    if (IsWhite(r, c + 1)) Enter(r, c + 1);
    if (IsWhite(r + 1, c)) Enter(r + 1, c);
    if (IsWhite(r, c - 1)) Enter(r, c - 1);
    return count_ <= kMaxIslandPixels;
  }

  void Undo() {
    for (int i = 0; i < count_; ++i) image_.At(list_[i].column, list_[i].row) = kWhite;
  }

  RowImage& image_;
  std::array<Cell, kFillListSize> list_{};
  int count_ = 0;
};

}  // namespace

void FillWhiteIslands(const RowImage& orientation, RowImage& ridge_map) {
  IslandFill fill(ridge_map);
  for (int y = 0; y < ridge_map.height(); ++y) {
    for (int x = 0; x < ridge_map.width(); ++x) {
      if ((orientation.At(x, y) & kBackgroundBit) == 0 && ridge_map.At(x, y) == kWhite) {
        fill.Run(y, x);
      }
    }
  }
}

}  // namespace zentrova
