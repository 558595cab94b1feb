#include "match/pairs/prepare_table_roles.h"

#include <algorithm>

#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {

void SwapTemplates(MatchTemplate& first, MatchTemplate& second,
                   std::array<int32_t, kMaxMinutiae>& second_directions) {
  MatchTemplate kept = first;
  first = second;
  for (int k = 0; k < first.minutia_count; ++k)
    first.minutiae[k].direction = static_cast<int16_t>(second_directions[k]);
  for (int k = 0; k < kept.minutia_count; ++k) {
    second_directions[k] = kept.minutiae[k].direction;
    kept.minutiae[k].direction = second.minutiae[k].direction;  // degrees lent before the swap
  }
  second = kept;
}

void PrepareTableRoles(MatchTemplate& first, MatchTemplate& second, PairTable& first_table,
                       PairTable& second_table,
                       std::array<int32_t, kMaxMinutiae>& second_directions, MatchMode mode) {
  // The first table keeps every other entry (the first of each pair) and the
  // second at most kSecondTableCapacity entries, both sorted; after a swap
  // each table is made from the other's entries.
  if (mode == MatchMode::kVerify && second.minutia_count > first.minutia_count) {
    TradeTableRoles(
        first, second, first_table.count, first_table, second_table, second_directions,
        [&](int n, PairTable& to) { SortPairsByAngle(first_table.entries.data(), n, 1, to); });
    return;
  }
  PairTable sorted;
  SortPairsByAngle(first_table.entries.data(), first_table.count / 2, 2, sorted);
  CopyPairTable(sorted, first_table);
  SortPairsByAngle(second_table.entries.data(), std::min(second_table.count, kSecondTableCapacity),
                   1, sorted);
  CopyPairTable(sorted, second_table);
}

}  // namespace zentrova
