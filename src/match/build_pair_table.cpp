#include "match/build_pair_table.h"

#include <cstdint>

#include "image/arc_tangent.h"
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

// Writes entry A of pair (i, j) with line direction u to e: i first, j
// second. Field by field: assembling the entry in a register costs more.
void WriteFirstEntry(const std::array<int32_t, kMaxMinutiae>& directions, int i, int j, int u,
                     int length, MinutiaPair& e) {
  e.first = static_cast<int16_t>(i);
  e.second = static_cast<int16_t>(j);
  e.firstAngle = static_cast<int16_t>(WrapBinary(u - directions[i]));
  e.secondAngle = static_cast<int16_t>(WrapBinary(u - directions[j]));
  e.lineDirection = static_cast<int16_t>(u);
  e.length = static_cast<int16_t>(length);
}

// Writes entry B of the same pair to e: the roles of the two minutiae exchanged.
void WriteSecondEntry(const MinutiaPair& a, MinutiaPair& e) {
  e.first = a.second;
  e.second = a.first;
  e.firstAngle = static_cast<int16_t>(WrapBinary(a.secondAngle - 128));
  e.secondAngle = static_cast<int16_t>(WrapBinary(a.firstAngle - 128));
  e.lineDirection = static_cast<int16_t>(WrapBinary(a.lineDirection + 128));
  e.length = a.length;
}

// The pairs a table lists, in table order.
struct ListedPairs {
  int count = 0;
  std::array<uint8_t, kPairTableCapacity> i;
  std::array<uint8_t, kPairTableCapacity> j;
  std::array<uint8_t, kPairTableCapacity> length;  // minus kMinLength
  std::array<int16_t, kPairTableCapacity> direction;
};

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
  // The pairs first, shortest first, stopping when the entries of both kinds
  // reach capacity - 2; then their line directions (from the second minutia
  // to the first); then the entries.
  ListedPairs listed;
  for (int b = 0; b < kLengthBuckets && 2 * listed.count < capacity - 2; ++b) {
    const int inBucket = buckets.count[b];
    for (int p = 0; p < inBucket && 2 * listed.count < capacity - 2; ++p) {
      listed.i[listed.count] = buckets.pairs[b][2 * p];
      listed.j[listed.count] = buckets.pairs[b][2 * p + 1];
      listed.length[listed.count] = static_cast<uint8_t>(b);
      ++listed.count;
    }
  }
  for (int m = 0; m < listed.count; ++m) {
    const MatchMinutia& a = feature.minutiae[listed.i[m]];
    const MatchMinutia& b = feature.minutiae[listed.j[m]];
    listed.direction[m] = static_cast<int16_t>(BinaryPointDirection(a.x - b.x, a.y - b.y));
  }
  int count = 0;
  for (int m = 0; m < listed.count; ++m) {
    MinutiaPair& a = table.entries[count++];
    WriteFirstEntry(directions, listed.i[m], listed.j[m], listed.direction[m],
                    listed.length[m] + kMinLength, a);
    if (both) WriteSecondEntry(a, table.entries[count++]);
  }
  table.count = count;
  return listed.count == 0 ? 0 : listed.length[listed.count - 1] + kMinLength + 1;
}

}  // namespace zentrova
