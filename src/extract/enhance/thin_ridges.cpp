#include "extract/enhance/thin_ridges.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "image/byte_lanes.h"

namespace zentrova {
namespace {

// The neighbour codes whose centre pixel may be deleted.
constexpr std::array<uint8_t, 34> kDeletableCodes = {
    7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,  97,  99,  112, 120, 124,
    126, 131, 135, 143, 159, 191, 193, 195, 208, 216, 224, 225, 227, 240, 248, 252, 254};

constexpr std::array<uint8_t, 256> MakeThinningTable() {
  std::array<uint8_t, 256> table{};
  for (uint8_t code : kDeletableCodes) table[code] = 1;
  return table;
}

constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;
constexpr int kLanes = 64;

// Two words side by side: the sub-passes take a row two words at a time.
using WordPair = uint64_t __attribute__((vector_size(16)));

WordPair LoadPair(const uint64_t* words) {
  WordPair pair;
  std::memcpy(&pair, words, sizeof pair);
  return pair;
}
void StorePair(uint64_t* words, WordPair pair) {
  std::memcpy(words, &pair, sizeof pair);
}

// The ridge map as bits: bit i of word j of a row is column 64 j + i, set
// when the pixel is black. A row has an even number of words, bits past the
// last column are clear, and two clear words lie between rows and before the
// first, so that neighbours across word boundaries need no tests.
class BitRows {
 public:
  static std::optional<BitRows> New(const RowImage& image, Workspace& workspace) {
    BitRows rows;
    rows.words_ = (image.width() + 2 * kLanes - 1) / (2 * kLanes) * 2;
    rows.size_ = kGap + size_t(rows.words_ + kGap) * size_t(image.height());
    rows.bits_ = workspace.TakeZeroed<uint64_t>(rows.size_);
    if (rows.bits_ == nullptr) return std::nullopt;
    for (int y = 0; y < image.height(); ++y) {
      const uint8_t* pixels = image.Row(y);
      uint64_t* row = rows.Row(y);
      // Whole groups of sixteen pixels side by side (a group never straddles
      // two words), then the rest: as the top lanes of the sixteen pixels
      // that end the row, or one by one in a row narrower than that.
      const int width = image.width();
      int x = 0;
      for (; x + kByteLanes <= width; x += kByteLanes) {
        const uint64_t group = LaneBits(ZeroLanes(LoadByteLanes(pixels + x)));
        row[x / kLanes] |= group << (x % kLanes);
      }
      if (x < width && width >= kByteLanes) {
        const int from = width - kByteLanes;
        const uint64_t group = LaneBits(ZeroLanes(LoadByteLanes(pixels + from))) >> (x - from);
        row[x / kLanes] |= group << (x % kLanes);
        x = width;
      }
      for (; x < width; ++x) row[x / kLanes] |= uint64_t{pixels[x] == kBlack} << (x % kLanes);
    }
    return rows;
  }
  // A copy of the rows in memory of its own; none when the workspace has no
  // room.
  std::optional<BitRows> Copy(Workspace& workspace) const {
    BitRows copy = *this;
    copy.bits_ = workspace.Take<uint64_t>(size_);
    if (copy.bits_ == nullptr) return std::nullopt;
    std::copy_n(bits_, size_, copy.bits_);
    return copy;
  }
  // Even.
  int words() const { return words_; }
  // Words -2, -1, words() and words() + 1 of the row are clear.
  uint64_t* Row(int y) { return &bits_[kGap + size_t(y) * (words_ + kGap)]; }

 private:
  static constexpr int kGap = 2;
  int words_ = 0;
  size_t size_ = 0;
  uint64_t* bits_ = nullptr;
};

// Bit x of each word of the result is bit x + 1 (East) or x - 1 (West) of
// the row, for words j and j + 1 of it.
WordPair East(const uint64_t* row, int j) {
  return (LoadPair(row + j) >> 1) | (LoadPair(row + j + 1) << 63);
}
WordPair West(const uint64_t* row, int j) {
  return (LoadPair(row + j) << 1) | (LoadPair(row + j - 1) >> 63);
}

// The deletions of one row waiting to be applied: a row's deletions are
// applied once the next row has been examined, so every row is examined
// against its neighbours as they were at the start of the sub-pass.
struct PendingRows {
  uint64_t* previous = nullptr;
  uint64_t* current = nullptr;
};

void ApplyDeletions(uint64_t* row, const uint64_t* deletions, int words) {
  for (int j = 0; j < words; j += 2) StorePair(row + j, LoadPair(row + j) & ~LoadPair(deletions + j));
}

// One sub-pass over the rows not flagged as settled; returns whether any
// pixel was deleted. A row is flagged when examined and unflagged by a deletion.
// Turn 1 numbers the neighbours clockwise from the one above, turn -1 from
// the one below: rows above and below trade places, and so do East and West.
template <int Turn>
bool ThinSubPass(BitRows& bits, int height, const uint64_t* interior, PendingRows& pending,
                 uint8_t* settled) {
  const int words = bits.words();
  bool deleted = false;
  bool previous_pending = false;
  for (int y = 1; y < height - 1; ++y) {
    bool current_pending = false;
    if (!settled[y]) {
      const uint64_t* up = Turn > 0 ? bits.Row(y - 1) : bits.Row(y + 1);
      const uint64_t* at = bits.Row(y);
      const uint64_t* down = Turn > 0 ? bits.Row(y + 1) : bits.Row(y - 1);
      WordPair row_deleted{};
      for (int j = 0; j < words; j += 2) {
        const auto ahead = [&](const uint64_t* r) { return Turn > 0 ? East(r, j) : West(r, j); };
        const auto behind = [&](const uint64_t* r) { return Turn > 0 ? West(r, j) : East(r, j); };
        const std::array<WordPair, 8> neighbours = {
            LoadPair(up + j),   ahead(up),    ahead(at),  ahead(down),
            LoadPair(down + j), behind(down), behind(at), behind(up)};
        const WordPair deletions =
            LoadPair(at + j) & LoadPair(interior + j) & DeletableLanes(neighbours);
        StorePair(pending.current + j, deletions);
        row_deleted |= deletions;
      }
      current_pending = (row_deleted[0] | row_deleted[1]) != 0;
      settled[y] = !current_pending;
      deleted = deleted || current_pending;
    }
    if (previous_pending) ApplyDeletions(bits.Row(y - 1), pending.previous, words);
    std::swap(pending.previous, pending.current);
    previous_pending = current_pending;
  }
  if (previous_pending) ApplyDeletions(bits.Row(height - 2), pending.previous, words);
  return deleted;
}

// Whitens the pixels that were set in the bits of the map as it came and are
// clear now: whole groups of sixteen pixels OR in all ones where a bit went,
// then the rest as the top lanes of the sixteen pixels that end the row, or
// one by one in a row narrower than that. Rows without a deletion are left.
void StoreDeletions(RowImage& image, BitRows& before, BitRows& after) {
  const int width = image.width();
  const int words = before.words();
  for (int y = 0; y < image.height(); ++y) {
    uint8_t* pixels = image.Row(y);
    const uint64_t* was = before.Row(y);
    const uint64_t* is = after.Row(y);
    uint64_t any = 0;
    for (int j = 0; j < words; ++j) any |= was[j] & ~is[j];
    if (any == 0) continue;
    int x = 0;
    for (; x + kByteLanes <= width; x += kByteLanes) {
      const uint32_t gone = uint32_t((was[x / kLanes] & ~is[x / kLanes]) >> (x % kLanes)) & 0xFFFF;
      StoreByteLanes(pixels + x, LoadByteLanes(pixels + x) | BitLanes(gone));
    }
    if (x < width && width >= kByteLanes) {
      const int from = width - kByteLanes;
      const uint32_t gone = uint32_t((was[x / kLanes] & ~is[x / kLanes]) >> (x % kLanes))
                            << (x - from) & 0xFFFF;
      StoreByteLanes(pixels + from, LoadByteLanes(pixels + from) | BitLanes(gone));
      x = width;
    }
    for (; x < width; ++x) {
      if (((was[x / kLanes] & ~is[x / kLanes]) >> (x % kLanes)) & 1) pixels[x] = kWhite;
    }
  }
}

}  // namespace

constexpr std::array<uint8_t, 256> kThinningTable = MakeThinningTable();

// The sub-passes run on a copy of the map with one bit per pixel, 64 pixels
// to a word, two words at a time; each word's deletions follow from the
// words around it as they were at the start of the sub-pass.
void ThinRidges(RowImage& ridge_map, const ThinRidgesParameters& parameters, Workspace& workspace) {
  const int max_iterations = parameters.max_iterations;
  const Workspace::Scope scope(workspace);
  const int w = ridge_map.width();
  const int h = ridge_map.height();
  if (h < 3) return;
  std::optional<BitRows> bits = BitRows::New(ridge_map, workspace);
  if (!bits) return;
  std::optional<BitRows> before = bits->Copy(workspace);
  const size_t words = size_t(bits->words());
  PendingRows pending{workspace.TakeZeroed<uint64_t>(words), workspace.TakeZeroed<uint64_t>(words)};
  uint64_t* const interior = workspace.TakeZeroed<uint64_t>(words);
  uint8_t* const settled_forward = workspace.TakeZeroed<uint8_t>(size_t(h));
  uint8_t* const settled_turned = workspace.TakeZeroed<uint8_t>(size_t(h));
  if (!before || !pending.previous || !pending.current || !interior || !settled_forward ||
      !settled_turned)
    return;
  // Columns 1 .. w - 2 are examined.
  for (int x = 1; x < w - 1; ++x) interior[x / kLanes] |= uint64_t{1} << (x % kLanes);
  for (int iteration = 0; iteration < max_iterations; ++iteration) {
    const bool forward = ThinSubPass<1>(*bits, h, interior, pending, settled_forward);
    const bool turned = ThinSubPass<-1>(*bits, h, interior, pending, settled_turned);
    if (!forward && !turned) break;
  }
  StoreDeletions(ridge_map, *before, *bits);
}

}  // namespace zentrova
