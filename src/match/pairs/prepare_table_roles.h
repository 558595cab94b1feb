// Readies both pair tables for the correspondence search: in verification,
// the template with more minutiae becomes the first; then the tables are cut
// to size and sorted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "match/common/match_state.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {

// Expects the first template with binary directions in its minutiae and the
// second with binary directions in secondDirections, its own direction fields
// holding the first template's degrees where the first has minutiae. After a
// swap the conventions hold for the new roles: the first template carries
// binary angles, the second degrees (and binary angles in secondDirections).
void PrepareTableRoles(MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
                       PairTable& secondTable, std::array<int32_t, kMaxMinutiae>& secondDirections,
                       MatchMode mode);

// The templates trade roles as in PrepareTableRoles; the tables are left to
// the caller.
void SwapTemplates(MatchTemplate& first, MatchTemplate& second,
                   std::array<int32_t, kMaxMinutiae>& secondDirections);

// PrepareTableRoles when the roles trade, for a first table of firstCount
// entries whose sorted parts sortedPart(n, to) writes (the sort of its first
// n entries) without reading firstTable, which is only written.
template <class SortedPart>
void TradeTableRoles(MatchTemplate& first, MatchTemplate& second, int firstCount,
                     PairTable& firstTable, PairTable& secondTable,
                     std::array<int32_t, kMaxMinutiae>& secondDirections, SortedPart&& sortedPart) {
  SwapTemplates(first, second, secondDirections);
  PairTable sortedFirst;
  SortPairsByAngle(secondTable.entries.data(), secondTable.count / 2, 2, sortedFirst);
  sortedPart(std::min(firstCount, kSecondTableCapacity), secondTable);
  CopyPairTable(sortedFirst, firstTable);
}

}  // namespace zentrova
