#include "match/sort_pairs_by_angle.h"

#include <array>

namespace zentrova {
namespace {

constexpr int kAngles = 256;
constexpr int kPerAngle = 50;

}  // namespace

void SortPairsByAngle(PairTable& table) {
  // Same result as 256 buckets of 50 filled in table order and read back in
  // angle order, with one table of scratch instead of 256 x 50 entries.
  std::array<int, kAngles> listed{};
  std::array<bool, kPairTableCapacity> keep;
  for (int k = 0; k < table.count; ++k) {
    const int angle = WrapBinary(table.entries[k].firstAngle);
    keep[k] = listed[angle] < kPerAngle;
    if (keep[k]) ++listed[angle];
  }
  std::array<int, kAngles> next;
  int total = 0;
  for (int a = 0; a < kAngles; ++a) {
    next[a] = total;
    total += listed[a];
  }
  std::array<MinutiaPair, kPairTableCapacity> sorted;
  for (int k = 0; k < table.count; ++k)
    if (keep[k]) sorted[next[WrapBinary(table.entries[k].firstAngle)]++] = table.entries[k];
  for (int k = 0; k < total; ++k) table.entries[k] = sorted[k];
  table.count = total;
}

}  // namespace zentrova
