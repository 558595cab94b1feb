// Readies both pair tables for the correspondence search: in verification,
// the template with more minutiae becomes the first; then the tables are cut
// to size and sorted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "match/pairs/pair_table.h"
#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {

// Expects the first template with binary directions in its minutiae and the
// second with binary directions in second_directions, its own direction fields
// holding the first template's degrees where the first has minutiae. After a
// swap the conventions hold for the new roles: the first template carries
// binary angles, the second degrees (and binary angles in second_directions).
void PrepareTableRoles(MatchTemplate& first, MatchTemplate& second, PairTable& first_table,
                       PairTable& second_table,
                       std::array<int32_t, kMaxMinutiae>& second_directions, MatchMode mode);

// The templates trade roles as in PrepareTableRoles; the tables are left to
// the caller.
void SwapTemplates(MatchTemplate& first, MatchTemplate& second,
                   std::array<int32_t, kMaxMinutiae>& second_directions);

// PrepareTableRoles when the roles trade, for a first table of first_count
// entries whose sorted parts sorted_part(n, to) writes (the sort of its first
// n entries) without reading first_table, which is only written.
template <class SortedPart>
void TradeTableRoles(MatchTemplate& first, MatchTemplate& second, int first_count,
                     PairTable& first_table, PairTable& second_table,
                     std::array<int32_t, kMaxMinutiae>& second_directions,
                     SortedPart&& sorted_part) {
  SwapTemplates(first, second, second_directions);
  PairTable sorted_first;
  SortPairsByAngle(second_table.entries.data(), second_table.count / 2, 2, sorted_first);
  sorted_part(std::min(first_count, kSecondTableCapacity), second_table);
  CopyPairTable(sorted_first, first_table);
}

}  // namespace zentrova
