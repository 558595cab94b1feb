#include "extract/enhance/fill_white_islands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "extract/extract_types.h"
#include "image/byte_lanes.h"

namespace zentrova {
namespace {

constexpr uint8_t kWhite = 255;
constexpr uint8_t kBlack = 0;
// A region of more than this many pixels is no speck and stays white.
constexpr int kMaxIslandPixels = 32;
// Room for the largest list a fill can build: 32 pixels plus the four
// neighbours of the entry that took it over the limit.
constexpr int kFillListSize = 50;

// Row masks are in words of the machine's width: bit x % kWordBits of word
// x / kWordBits stands for column x.
using Word = std::uintptr_t;
constexpr int kWordBits = int(sizeof(Word)) * 8;

int RowWords(int width) {
  return (width + kWordBits - 1) / kWordBits;
}

Word ColumnBit(int column) {
  return Word{1} << (unsigned(column) % kWordBits);
}

struct Cell {
  int row;
  int column;
};

// Whether a fill succeeds depends only on the white region of its start and
// on the start row: the region must have at most 32 pixels, keep off the
// border and have no pixel above the start row. A failed fill leaves its
// region as it was, and no later fill changes it (they blacken other regions
// only), while every later start in it lies at or below the failed start's
// row: all of them fail too. So the pixels a failed fill visited are marked
// (one bit a pixel, rows of whole words), and a fill that meets a marked
// pixel fails at once, instead of exploring the region again. Without room
// for the marks (failed empty) every fill runs in full, with the same result.
class IslandFill {
 public:
  IslandFill(RowImage& image, std::span<Word> failed)
      : image_(image), failed_(failed), words_(RowWords(image.width())) {}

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

  // The pixels the last run filled black (success) or marked (failure).
  std::span<const Cell> Cells() const { return {list_.data(), size_t(count_)}; }

 private:
  Word& MarkWord(int row, int column) const {
    return failed_[size_t(row) * words_ + unsigned(column) / kWordBits];
  }
  bool KnownToFail(int row, int column) const {
    return !failed_.empty() && (MarkWord(row, column) & ColumnBit(column)) != 0;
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
      if (!failed_.empty()) MarkWord(list_[i].row, list_[i].column) |= ColumnBit(list_[i].column);
    }
  }

  RowImage& image_;
  std::span<Word> failed_;
  int words_;
  std::array<Cell, kFillListSize> list_{};
  int count_ = 0;
};

// The row masks of the white pixels and of the background marks, built a
// word at a time from groups of sixteen pixels. A row's last group, when
// short, is read as the sixteen pixels that end the row and shifted down
// (a padded copy when the row is narrower than a group).
void RowMasks(const uint8_t* marks, const uint8_t* row, int width, Word* white,
              Word* background) {
  constexpr int kGroupsPerWord = kWordBits / kByteLanes;
  const int words = RowWords(width);
  for (int j = 0; j < words; ++j) {
    Word white_word = 0;
    Word background_word = 0;
    for (int g = 0; g < kGroupsPerWord; ++g) {
      const int x = j * kWordBits + g * kByteLanes;
      if (x >= width) break;
      ByteLanes pixels;
      ByteLanes mark_lanes;
      int drop = 0;
      uint32_t keep = 0xFFFF;
      if (width - x >= kByteLanes) {
        pixels = LoadByteLanes(row + x);
        mark_lanes = LoadByteLanes(marks + x);
      } else if (width >= kByteLanes) {
        drop = kByteLanes - (width - x);
        pixels = LoadByteLanes(row + width - kByteLanes);
        mark_lanes = LoadByteLanes(marks + width - kByteLanes);
      } else {
        uint8_t pixel_tail[kByteLanes] = {};
        uint8_t mark_tail[kByteLanes] = {};
        std::memcpy(pixel_tail, row + x, size_t(width - x));
        std::memcpy(mark_tail, marks + x, size_t(width - x));
        pixels = LoadByteLanes(pixel_tail);
        mark_lanes = LoadByteLanes(mark_tail);
        keep = (uint32_t{1} << (width - x)) - 1;
      }
      const uint32_t white_bits = (LaneBits(ZeroLanes(pixels ^ kWhite)) >> drop) & keep;
      const uint32_t background_bits =
          (LaneBits(~ZeroLanes(mark_lanes & kBackgroundBit)) >> drop) & keep;
      white_word |= Word{white_bits} << (g * kByteLanes);
      background_word |= Word{background_bits} << (g * kByteLanes);
    }
    white[j] = white_word;
    background[j] = background_word;
  }
}

// Bits of columns from .. end - 1 within word j.
Word ColumnRange(int j, int from, int end) {
  const int first = std::clamp(from - j * kWordBits, 0, kWordBits);
  const int stop = std::clamp(end - j * kWordBits, 0, kWordBits);
  const Word up_to_stop = stop == kWordBits ? ~Word{0} : ColumnBit(stop) - 1;
  const Word below_first = first == kWordBits ? ~Word{0} : ColumnBit(first) - 1;
  return up_to_stop & ~below_first;
}

// The scan of one row on masks. A white pixel not yet marked is marked when
// the pixel to its left or above is (marks spread rightwards through runs of
// white pixels); any other white foreground pixel starts a fill. Between
// fills the spreading is a carry through each run: adding the seeds to the
// run clears it from the first seed on, and the later seeds are put back.
// After a fill its pixels on the row leave the white mask when it succeeded;
// when it failed, it has marked them itself. A start whose region the masks
// already show to fail marks only itself, and the spreading marks the rest
// of its run.
class RowScan {
 public:
  static constexpr int kMasks = 5;
  RowScan(int width, int height, Word* masks)
      : width_(width), height_(height), words_(RowWords(width)), masks_(masks) {}

  void Run(IslandFill& fill, const uint8_t* marks, const uint8_t* row, Word* marked,
           const Word* marked_above, int y) {
    // The white masks of this row and the one above alternate, each left as
    // its row's fills left the row: no later fill changes a row above its start.
    Word* white = masks_ + (y & 1) * words_;
    const Word* white_above = masks_ + ((y + 1) & 1) * words_;
    Word* background = masks_ + 2 * words_;
    Word* spread = background + words_;
    Word* none_above = spread + words_;
    std::fill_n(none_above, words_, 0);
    const Word* above = marked_above ? marked_above : none_above;
    RowMasks(marks, row, width_, white, background);
    for (int from = 0; from < width_;) {
      // The mark of the pixel left of `from` spreads into it.
      Word carry = from > 0 && (marked[(from - 1) / kWordBits] & ColumnBit(from - 1)) != 0
                           ? ColumnBit(from)
                           : 0;
      int start = width_;
      const int first_word = from / kWordBits;
      int j = first_word;
      for (; j < words_; ++j) {
        const Word run = white[j] & ColumnRange(j, from, width_);
        const Word seeds = (marked[j] | above[j] | carry) & run;
        spread[j] = (run & ~(run + seeds)) | seeds;
        carry = spread[j] >> (kWordBits - 1);
        const Word starts = run & ~spread[j] & ~background[j];
        if (starts != 0) {
          start = j * kWordBits + std::countr_zero(starts);
          break;
        }
      }
      for (int k = first_word; k <= std::min(j, words_ - 1); ++k)
        marked[k] |= spread[k] & ColumnRange(k, from, start);
      if (start == width_) return;
      if (ShownToFail(white, white_above, y, start)) {
        marked[start / kWordBits] |= ColumnBit(start);
      } else if (fill.Run(y, start)) {
        for (const Cell& cell : fill.Cells())
          if (cell.row == y) white[cell.column / kWordBits] &= ~ColumnBit(cell.column);
      }
      from = start + 1;
    }
  }

 private:
  // Whether the white region of a fill starting at (start, y) is no island
  // by what the masks show: the start lies on the border, or its run of
  // white pixels on the row has more than 32 pixels, reaches the last column
  // or has a white pixel above it.
  bool ShownToFail(const Word* white, const Word* white_above, int y, int start) const {
    if (y == 0 || y == height_ - 1 || start == 0) return true;
    int j = start / kWordBits;
    Word holes = ~white[j] & ~(ColumnBit(start) - 1);
    while (holes == 0 && ++j < words_) holes = ~white[j];
    const int end = holes == 0 ? width_ : j * kWordBits + std::countr_zero(holes);
    if (end >= width_ || end - start > kMaxIslandPixels) return true;
    for (int k = start / kWordBits; k <= (end - 1) / kWordBits; ++k)
      if ((white_above[k] & ColumnRange(k, start, end)) != 0) return true;
    return false;
  }

  int width_;
  int height_;
  int words_;
  Word* masks_;
};

}  // namespace

void FillWhiteIslands(const RowImage& orientation, RowImage& ridge_map, Workspace& workspace) {
  const Workspace::Scope scope(workspace);
  const int width = ridge_map.width();
  const size_t words = size_t(RowWords(width));
  const size_t failed_words = words * size_t(ridge_map.height());
  Word* const failed = workspace.TakeZeroed<Word>(failed_words);
  Word* const masks = workspace.Take<Word>(words * RowScan::kMasks);
  const bool marks = failed != nullptr && masks != nullptr;
  IslandFill fill(ridge_map,
                  marks ? std::span<Word>(failed, failed_words) : std::span<Word>());
  if (!marks) {
    for (int y = 0; y < ridge_map.height(); ++y) {
      const uint8_t* marks = orientation.Row(y);
      const uint8_t* row = ridge_map.Row(y);
      for (int x = 0; x < width; ++x)
        if ((marks[x] & kBackgroundBit) == 0 && row[x] == kWhite) fill.Run(y, x);
    }
    return;
  }
  // A white pixel next to one of a region known to fail (marked pixels stay
  // white) belongs to that region: it is marked as the scan passes, and
  // starts no fill.
  RowScan scan(width, ridge_map.height(), masks);
  for (int y = 0; y < ridge_map.height(); ++y) {
    Word* marked = &failed[size_t(y) * words];
    scan.Run(fill, orientation.Row(y), ridge_map.Row(y), marked, y > 0 ? marked - words : nullptr,
             y);
  }
}

}  // namespace zentrova
