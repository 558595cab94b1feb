#include "match/build_pair_table.h"

#include <cstdint>

#include "image/integer_math.h"
#include "match/match_sqrt.h"

namespace zentrova {
namespace {

constexpr int kMinLength = 35;
constexpr int kMaxLength = 234;
constexpr int kLengthBuckets = kMaxLength - kMinLength + 1;
constexpr int kPairsPerLength = 20;

struct LengthBuckets {
  std::array<uint8_t, kLengthBuckets> count{};
  std::array<std::array<uint8_t, 2 * kPairsPerLength>, kLengthBuckets> pairs;  // i, j, i, j ...
};

void CollectPairs(const MatchTemplate& feature, int bound, LengthBuckets& buckets) {
  // Squared lengths in [35^2, bound^2) have their root in [35, bound), so
  // only the table's longest length is left to test after the root. The
  // coordinates are read into locals: the byte-sized bucket stores could
  // otherwise alias them and force a reload for every pair.
  const int64_t bound2 = int64_t{bound} * bound;
  const int n = feature.minutiaCount;
  for (int i = 0; i < n; ++i) {
    const int64_t xi = feature.minutiae[i].x;
    const int64_t yi = feature.minutiae[i].y;
    for (int j = i + 1; j < n; ++j) {
      const int64_t dx = xi - feature.minutiae[j].x;
      const int64_t dy = yi - feature.minutiae[j].y;
      const int64_t q = dx * dx + dy * dy;
      if (q < kMinLength * kMinLength || q >= bound2) continue;
      const int d = TableIntSqrt(q);
      if (d > kMaxLength) continue;
      const int b = d - kMinLength;
      const int listed = buckets.count[b];
      if (listed >= kPairsPerLength) continue;
      buckets.pairs[b][2 * listed] = static_cast<uint8_t>(i);
      buckets.pairs[b][2 * listed + 1] = static_cast<uint8_t>(j);
      buckets.count[b] = static_cast<uint8_t>(listed + 1);
    }
  }
}

// Entry A of pair (i, j): i first, j second.
MinutiaPair FirstEntry(const MatchTemplate& feature,
                       const std::array<int32_t, kMaxMinutiae>& directions, int i, int j,
                       int length) {
  const MatchMinutia& a = feature.minutiae[i];
  const MatchMinutia& b = feature.minutiae[j];
  const int u = ToBinary(Degrees{PointDirection(b.y, b.x, a.y, a.x)}).value;
  return {static_cast<int16_t>(i),
          static_cast<int16_t>(j),
          static_cast<int16_t>(WrapBinary(u - directions[i])),
          static_cast<int16_t>(WrapBinary(u - directions[j])),
          static_cast<int16_t>(u),
          static_cast<int16_t>(length)};
}

// Entry B of the same pair: the roles of the two minutiae exchanged.
MinutiaPair SecondEntry(const MinutiaPair& a) {
  return {a.second,
          a.first,
          static_cast<int16_t>(WrapBinary(a.secondAngle - 128)),
          static_cast<int16_t>(WrapBinary(a.firstAngle - 128)),
          static_cast<int16_t>(WrapBinary(a.lineDirection + 128)),
          a.length};
}

}  // namespace

int BuildPairTable(const MatchTemplate& feature,
                   const std::array<int32_t, kMaxMinutiae>& directions, int maxLengthBound,
                   int capacity, PairTable& table, PairEntries entries) {
  table.count = 0;
  if (capacity > kPairTableCapacity) capacity = kPairTableCapacity;
  if (capacity <= 2) return 0;
  LengthBuckets buckets;
  CollectPairs(feature, maxLengthBound, buckets);
  const bool both = entries == PairEntries::kBoth;
  int count = 0;   // written back to the table once
  int listed = 0;  // entries of both kinds
  int lastLength = -1;
  for (int b = 0; b < kLengthBuckets; ++b) {
    for (int p = 0; p < buckets.count[b]; ++p) {
      const int length = b + kMinLength;
      const MinutiaPair a = FirstEntry(feature, directions, buckets.pairs[b][2 * p],
                                       buckets.pairs[b][2 * p + 1], length);
      table.entries[count++] = a;
      if (both) table.entries[count++] = SecondEntry(a);
      listed += 2;
      lastLength = length;
      if (listed >= capacity - 2) {
        table.count = count;
        return lastLength + 1;
      }
    }
  }
  table.count = count;
  return lastLength + 1;
}

}  // namespace zentrova
