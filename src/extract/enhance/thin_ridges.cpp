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

// Neighbour k of the first sub-pass, clockwise from the one above; the second
// sub-pass reads the opposite neighbour for each bit.
constexpr int kNeighbourDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kNeighbourDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

struct RowCopies {
  std::vector<uint8_t> above, at, below;
  const uint8_t* Row(int dy) const {
    return dy < 0 ? above.data() : dy == 0 ? at.data() : below.data();
  }
};

// Neighbour code of column x from the copied rows; turn is 1 or -1.
int NeighbourCode(const RowCopies& rows, int x, int turn) {
  int code = 0;
  for (int k = 0; k < 8; ++k) {
    if (rows.Row(turn * kNeighbourDy[k])[x + turn * kNeighbourDx[k]] == kBlack) code |= 1 << k;
  }
  return code;
}

// One sub-pass over the rows not flagged as settled; returns the number of
// pixels deleted. A row is flagged when examined and unflagged by a deletion.
int ThinSubPass(RowImage& image, int turn, RowCopies& rows, std::vector<uint8_t>& settled) {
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
    settled[y] = 1;
    uint8_t* out = image.Row(y);
    for (int x = 1; x < w - 1; ++x) {
      if (rows.at[x] != kBlack) continue;
      if (kThinningTable[NeighbourCode(rows, x, turn)]) {
        out[x] = kWhite;
        ++deleted;
        settled[y] = 0;
      }
    }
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
  std::vector<uint8_t> settled_forward, settled_turned;
  try {
    rows.above.resize(w);
    rows.at.resize(w);
    rows.below.resize(w);
    settled_forward.assign(h, 0);
    settled_turned.assign(h, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int iteration = 0; iteration < max_iterations; ++iteration) {
    int deleted = ThinSubPass(ridge_map, 1, rows, settled_forward);
    deleted += ThinSubPass(ridge_map, -1, rows, settled_turned);
    if (deleted == 0) break;
  }
}

}  // namespace zentrova
