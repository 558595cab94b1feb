#include "extract/enhance/thin_ridges.h"

#include <cstring>
#include <new>
#include <vector>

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

struct RowCopies {
  std::vector<uint8_t> above, at, below;
};

// Neighbour codes of columns 1 .. w - 2 from the copied rows, into codes.
// Bit k of the first sub-pass (Turn = 1) is neighbour k clockwise from the
// one above: (x, y-1), (x+1, y-1), (x+1, y), (x+1, y+1), (x, y+1), (x-1, y+1),
// (x-1, y), (x-1, y-1). The second sub-pass (Turn = -1) reads the opposite
// neighbour for each bit: rows above and below trade places and so do the
// columns left and right. One branch-free loop over the row.
template <int Turn>
void RowCodes(const RowCopies& rows, int w, uint8_t* __restrict codes) {
  const uint8_t* __restrict up = Turn > 0 ? rows.above.data() : rows.below.data();
  const uint8_t* __restrict at = rows.at.data();
  const uint8_t* __restrict down = Turn > 0 ? rows.below.data() : rows.above.data();
  const auto black = [](uint8_t value, int bit) { return uint8_t((value == kBlack) << bit); };
  for (int x = 1; x < w - 1; ++x) {
    codes[x] = uint8_t(black(up[x], 0) | black(up[x + Turn], 1) | black(at[x + Turn], 2) |
                       black(down[x + Turn], 3) | black(down[x], 4) | black(down[x - Turn], 5) |
                       black(at[x - Turn], 6) | black(up[x - Turn], 7));
  }
}

// One sub-pass over the rows not flagged as settled; returns the number of
// pixels deleted. A row is flagged when examined and unflagged by a deletion.
template <int Turn>
int ThinSubPass(RowImage& image, RowCopies& rows, std::vector<uint8_t>& codes,
                std::vector<uint8_t>& settled) {
  const int w = image.width();
  const int h = image.height();
  int deleted = 0;
  std::memcpy(rows.at.data(), image.Row(0), w);
  std::memcpy(rows.below.data(), image.Row(1), w);
  for (int y = 1; y < h - 1; ++y) {
    rows.above.swap(rows.at);
    rows.at.swap(rows.below);
    std::memcpy(rows.below.data(), image.Row(y + 1), w);
    if (settled[y]) continue;
    RowCodes<Turn>(rows, w, codes.data());
    const uint8_t* at = rows.at.data();
    uint8_t* out = image.Row(y);
    int row_deleted = 0;
    for (int x = 1; x < w - 1; ++x) {
      const int deletable = (at[x] == kBlack) & kThinningTable[codes[x]];
      out[x] = deletable ? kWhite : out[x];
      row_deleted += deletable;
    }
    settled[y] = row_deleted == 0;
    deleted += row_deleted;
  }
  return deleted;
}

}  // namespace

constexpr std::array<uint8_t, 256> kThinningTable = MakeThinningTable();

void ThinRidges(RowImage& ridge_map, int max_iterations) {
  const int w = ridge_map.width();
  const int h = ridge_map.height();
  if (h < 3) return;
  RowCopies rows;
  std::vector<uint8_t> codes, settled_forward, settled_turned;
  try {
    rows.above.resize(w);
    rows.at.resize(w);
    rows.below.resize(w);
    codes.resize(w);
    settled_forward.assign(h, 0);
    settled_turned.assign(h, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int iteration = 0; iteration < max_iterations; ++iteration) {
    int deleted = ThinSubPass<1>(ridge_map, rows, codes, settled_forward);
    deleted += ThinSubPass<-1>(ridge_map, rows, codes, settled_turned);
    if (deleted == 0) break;
  }
}

}  // namespace zentrova
