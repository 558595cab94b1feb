#include "match/pairs/sort_pairs_by_angle.h"

#include <algorithm>
#include <array>

namespace zentrova {
namespace {

constexpr int kAngles = 256;
constexpr int kPerAngle = 50;

}  // namespace

void SortPairsByAngle(const MinutiaPair* from, int count, int stride, PairTable& to,
                      int16_t* origin) {
  // Same result as 256 buckets of 50 filled in table order and read back in
  // angle order, written straight to their places. Angles are counted in
  // full first: when none has more than 50 entries, which is almost always,
  // nothing is dropped and the entries go to their places without a test.
  std::array<int, kAngles> listed{};
  for (int k = 0; k < count; ++k) ++listed[WrapBinary(from[k * stride].first_angle)];
  int most = 0;
  for (int a = 0; a < kAngles; ++a) most = std::max(most, listed[a]);
  const bool dropping = most > kPerAngle;
  std::array<bool, kPairTableCapacity> keep;
  if (dropping) {
    listed.fill(0);
    for (int k = 0; k < count; ++k) {
      const int angle = WrapBinary(from[k * stride].first_angle);
      keep[k] = listed[angle] < kPerAngle;
      if (keep[k]) ++listed[angle];
    }
  }
  std::array<int, kAngles> next;
  int total = 0;
  for (int a = 0; a < kAngles; ++a) {
    next[a] = total;
    total += listed[a];
  }
  for (int k = 0; k < count; ++k) {
    if (dropping && !keep[k]) continue;
    const int place = next[WrapBinary(from[k * stride].first_angle)]++;
    to.entries[place] = from[k * stride];
    if (origin != nullptr) origin[place] = static_cast<int16_t>(k);
  }
  to.count = total;
}

void SortPairsByAngle(const PairTable& from, PairTable& to) {
  SortPairsByAngle(from.entries.data(), from.count, 1, to);
}

void SortPairsByAngle(PairTable& table) {
  PairTable sorted;
  SortPairsByAngle(table, sorted);
  CopyPairTable(sorted, table);
}

}  // namespace zentrova
