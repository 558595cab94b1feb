/*
 * Settles which template comes first, then cuts and sorts both pair tables, so the cuts follow the
 * final roles.
 */
#include "match/prepare_table_roles.h"

#include <algorithm>
#include <utility>

#include "match/sort_pairs_by_angle.h"

namespace zentrova {
namespace {

void SwapRoles(MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
               PairTable& secondTable, std::array<int32_t, kMaxMinutiae>& secondDirections) {
  MatchTemplate kept = first;
  first = second;
  // Must precede the next loop, which overwrites secondDirections with the other template's
  // angles.
  for (int k = 0; k < first.minutiaCount; ++k)
    first.minutiae[k].direction = static_cast<int16_t>(secondDirections[k]);
  for (int k = 0; k < kept.minutiaCount; ++k) {
    secondDirections[k] = kept.minutiae[k].direction;
    kept.minutiae[k].direction = second.minutiae[k].direction;  // degrees lent before the swap
  }
  second = kept;
  // Goes up to the longer count, so no listed entry of either table is left behind.
  const int listed = std::max(firstTable.count, secondTable.count);
  for (int k = 0; k < listed; ++k) std::swap(firstTable.entries[k], secondTable.entries[k]);
  std::swap(firstTable.count, secondTable.count);
}

}  // namespace

void PrepareTableRoles(MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
                       PairTable& secondTable, std::array<int32_t, kMaxMinutiae>& secondDirections,
                       MatchMode mode) {
  if (mode == MatchMode::kVerify && second.minutiaCount > first.minutiaCount)
    SwapRoles(first, second, firstTable, secondTable, secondDirections);
  // Cut before sorting, so the earliest listed pairs stay, not the lowest angles.
  secondTable.count = std::min(secondTable.count, kSecondTableCapacity);
  const int halved = firstTable.count / 2;
  // Works in place because the read at 2k never trails the write at k; 7 entries leave those at 0,
  // 2 and 4.
  for (int k = 0; k < halved; ++k) firstTable.entries[k] = firstTable.entries[2 * k];
  firstTable.count = halved;
  SortPairsByAngle(firstTable);
  SortPairsByAngle(secondTable);
}

}  // namespace zentrova
