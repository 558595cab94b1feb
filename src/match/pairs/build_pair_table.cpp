#include "match/pairs/build_pair_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "match/pairs/pair_line_directions.h"

namespace zentrova {
namespace {

constexpr int kMinLength = 35;
constexpr int kMaxLength = 234;
constexpr int kLengthBuckets = kMaxLength - kMinLength + 1;
constexpr int kPairsPerLength = 20;

// A pair (i, j) as one value, i in the low byte: buckets are copied a
// block of pairs at a time.
using PairCode = uint16_t;

// Room in every bucket for one pair more than it lists, and a bucket more
// than there are lengths: pairs that are not listed (out of range, or
// arriving at a full bucket) are written there all the same and not
// counted, so that enumeration has no branch on the data.
struct LengthBuckets {
  std::array<uint8_t, kLengthBuckets + 1> count{};
  std::array<std::array<PairCode, kPairsPerLength + 1>, kLengthBuckets + 1> pairs;
};

// The bucket of each squared length below 235^2: its root minus 35 from
// 35^2 on, the bucket behind the lengths below (a pair that is not listed).
constexpr int kLongest2 = (kMaxLength + 1) * (kMaxLength + 1);
constexpr auto kBucketOfSquare = [] {
  std::array<uint8_t, kLongest2> bucket{};
  int r = 0;
  for (int q = 0; q < kLongest2; ++q) {
    while ((r + 1) * (r + 1) <= q) ++r;
    bucket[q] = static_cast<uint8_t>(r < kMinLength ? kLengthBuckets : r - kMinLength);
  }
  return bucket;
}();

void CollectPairs(const MatchTemplate& feature, int bound, LengthBuckets& buckets) {
  // The coordinates are read into locals: the bucket stores could otherwise
  // alias them and force a reload for every pair.
  // Listed: squared lengths from 35^2 up to below bound^2 and 235^2 (roots
  // at most 234). A squared length from bound^2 on is looked up as 0, whose
  // bucket is the one behind the lengths; that bucket counts as full from the
  // start, so that nothing it is given is listed.
  const auto below = static_cast<uint64_t>(std::min<int64_t>(int64_t{bound} * bound, kLongest2));
  buckets.count[kLengthBuckets] = kPairsPerLength;
  const int n = feature.minutia_count;
  for (int i = 0; i < n; ++i) {
    const int64_t xi = feature.minutiae[i].x;
    const int64_t yi = feature.minutiae[i].y;
    for (int j = i + 1; j < n; ++j) {
      const int64_t dx = xi - feature.minutiae[j].x;
      const int64_t dy = yi - feature.minutiae[j].y;
      const auto q = static_cast<uint64_t>(dx * dx + dy * dy);
      const int b = kBucketOfSquare[q < below ? q : 0];
      const int listed = buckets.count[b];
      buckets.pairs[b][listed] = static_cast<PairCode>(i | j << 8);
      buckets.count[b] = static_cast<uint8_t>(listed + (listed < kPairsPerLength));
    }
  }
}

// Writes entry A of pair (i, j) with line direction u to e: i first, j
// second. Field by field: assembling the entry in a register costs more.
void WriteFirstEntry(const std::array<int32_t, kMaxMinutiae>& directions, int i, int j, int u,
                     int length, MinutiaPair& e) {
  e.first = static_cast<int16_t>(i);
  e.second = static_cast<int16_t>(j);
  e.first_angle = static_cast<int16_t>(WrapBinary(u - directions[i]));
  e.second_angle = static_cast<int16_t>(WrapBinary(u - directions[j]));
  e.line_direction = static_cast<int16_t>(u);
  e.length = static_cast<int16_t>(length);
}

// Writes entry B of the same pair to e: the roles of the two minutiae exchanged.
void WriteSecondEntry(const MinutiaPair& a, MinutiaPair& e) {
  e.first = a.second;
  e.second = a.first;
  e.first_angle = static_cast<int16_t>(WrapBinary(a.second_angle - 128));
  e.second_angle = static_cast<int16_t>(WrapBinary(a.first_angle - 128));
  e.line_direction = static_cast<int16_t>(WrapBinary(a.line_direction + 128));
  e.length = a.length;
}

// The pairs a table lists, in table order, with room behind the last for a
// block copied whole.
constexpr int kCopyBlock = 8;
struct ListedPairs {
  int count = 0;
  std::array<PairCode, kPairTableCapacity + kCopyBlock> pair;
  std::array<uint8_t, kPairTableCapacity + kCopyBlock> length;  // minus kMinLength
  std::array<int16_t, kPairTableCapacity> dx;  // first minutia's x minus the second's
  std::array<int16_t, kPairTableCapacity> dy;
  std::array<int16_t, kPairTableCapacity> direction;
};

}  // namespace

int BuildPairTable(const MatchTemplate& feature,
                   const std::array<int32_t, kMaxMinutiae>& directions, int max_length_bound,
                   int capacity, PairTable& table, PairEntries entries) {
  table.count = 0;
  if (capacity > kPairTableCapacity) capacity = kPairTableCapacity;
  if (capacity <= 2) return 0;
  LengthBuckets buckets;
  CollectPairs(feature, max_length_bound, buckets);
  const bool both = entries == PairEntries::kBoth;
  // The pairs first, shortest first, as long as twice their number stays
  // below capacity - 2; then their line directions (from the second minutia
  // to the first); then the entries.
  ListedPairs listed;
  const int room = (capacity - 1) / 2;  // the pairs 2 n < capacity - 2 allows
  for (int b = 0; b < kLengthBuckets && listed.count < room; ++b) {
    const int take = std::min<int>(buckets.count[b], room - listed.count);
    // Most buckets hold a few pairs: a whole block is copied, bytes as they
    // are (what lies beyond take is overwritten by the next bucket or left
    // unread).
    std::memcpy(listed.pair.data() + listed.count, buckets.pairs[b].data(),
                kCopyBlock * sizeof(PairCode));
    std::fill_n(listed.length.begin() + listed.count, kCopyBlock, static_cast<uint8_t>(b));
    for (int p = kCopyBlock; p < take; ++p) {
      listed.pair[listed.count + p] = buckets.pairs[b][p];
      listed.length[listed.count + p] = static_cast<uint8_t>(b);
    }
    listed.count += take;
  }
  // A listed pair is shorter than 235 pixels: its differences fit 16 bits.
  for (int m = 0; m < listed.count; ++m) {
    const MatchMinutia& a = feature.minutiae[listed.pair[m] & 0xFF];
    const MatchMinutia& b = feature.minutiae[listed.pair[m] >> 8];
    listed.dx[m] = static_cast<int16_t>(a.x - b.x);
    listed.dy[m] = static_cast<int16_t>(a.y - b.y);
  }
  PairLineDirections(listed.dx.data(), listed.dy.data(), listed.count, listed.direction.data());
  int count = 0;
  for (int m = 0; m < listed.count; ++m) {
    MinutiaPair& a = table.entries[count++];
    WriteFirstEntry(directions, listed.pair[m] & 0xFF, listed.pair[m] >> 8, listed.direction[m],
                    listed.length[m] + kMinLength, a);
    if (both) WriteSecondEntry(a, table.entries[count++]);
  }
  table.count = count;
  return listed.count == 0 ? 0 : listed.length[listed.count - 1] + kMinLength + 1;
}

}  // namespace zentrova
