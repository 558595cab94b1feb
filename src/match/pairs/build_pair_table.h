// Pair descriptions of one template: length of the line joining two minutiae
// and the angle of each minutia's direction against it, shortest pairs first.
#pragma once

#include <array>
#include <cstdint>

#include "match/pairs/pair_table.h"

namespace zentrova {

// Which entries a pair writes: both (each minutia once as first), or only
// the one whose first minutia comes first in the template, which is what
// keeping every other entry of the full table leaves.
enum class PairEntries { kBoth, kFirstOfEach };

// Fills table with the pairs of minutiae of length 35 .. max_length_bound - 1,
// at most 20 per integer length, two entries per pair (each minutia once as
// first), stopping when the count of both entries reaches capacity - 2. directions holds each
// minutia's binary direction. Returns the longest listed length plus 1, or 0
// when the table is empty.
int BuildPairTable(const MatchTemplate& feature,
                   const std::array<int32_t, kMaxMinutiae>& directions, int max_length_bound,
                   int capacity, PairTable& table, PairEntries entries = PairEntries::kBoth);

// Length bound of the first template's table from the second's longest-pair
// bound m: m + 13, unless that passes 235, when it is m itself.
inline int FirstTableLengthBound(int m) {
  return m + 13 <= kSecondLengthBound ? m + 13 : m;
}

}  // namespace zentrova
