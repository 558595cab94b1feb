#include "match/pairs/prepare_table_roles.h"

#include <algorithm>

#include "match/pairs/sort_pairs_by_angle.h"

namespace zentrova {

void SwapTemplates(MatchTemplate& first, MatchTemplate& second,
                   std::array<int32_t, kMaxMinutiae>& secondDirections) {
  MatchTemplate kept = first;
  first = second;
  for (int k = 0; k < first.minutiaCount; ++k)
    first.minutiae[k].direction = static_cast<int16_t>(secondDirections[k]);
  for (int k = 0; k < kept.minutiaCount; ++k) {
    secondDirections[k] = kept.minutiae[k].direction;
    kept.minutiae[k].direction = second.minutiae[k].direction;  // degrees lent before the swap
  }
  second = kept;
}

void PrepareTableRoles(MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
                       PairTable& secondTable, std::array<int32_t, kMaxMinutiae>& secondDirections,
                       MatchMode mode) {
  // The first table keeps every other entry (the first of each pair) and the
  // second at most kSecondTableCapacity entries, both sorted; after a swap
  // each table is made from the other's entries.
  if (mode == MatchMode::kVerify && second.minutiaCount > first.minutiaCount) {
    TradeTableRoles(
        first, second, firstTable.count, firstTable, secondTable, secondDirections,
        [&](int n, PairTable& to) { SortPairsByAngle(firstTable.entries.data(), n, 1, to); });
    return;
  }
  PairTable sorted;
  SortPairsByAngle(firstTable.entries.data(), firstTable.count / 2, 2, sorted);
  CopyPairTable(sorted, firstTable);
  SortPairsByAngle(secondTable.entries.data(), std::min(secondTable.count, kSecondTableCapacity), 1,
                   sorted);
  CopyPairTable(sorted, secondTable);
}

}  // namespace zentrova
