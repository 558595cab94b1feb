/*
 * Flags the minutiae used by the groups' best pairs, then marks the rest in both templates. It
 * must run after grouping, since it reads the groups; minutiae stay in place, so pair table
 * indices remain valid.
 */
#include "match/compare/mark_unmatched_minutiae.h"

#include <array>

namespace zentrova {
namespace {

void MarkOutside(MatchTemplate& feature, const std::array<bool, kMaxMinutiae>& matched) {
  for (int k = 0; k < feature.minutiaCount; ++k)
    if (!matched[k]) feature.minutiae[k].direction = -1;
}

}  // namespace

void MarkUnmatchedMinutiae(MatchState& s) {
  std::array<bool, kMaxMinutiae> inFirst{};
  std::array<bool, kMaxMinutiae> inSecond{};
  for (int g = 0; g < s.groupCount; ++g) {
    const MinutiaPair& p = s.firstTable.entries[s.groups[g].s];
    const MinutiaPair& q = s.secondTable.entries[s.groups[g].t];
    inFirst[p.first] = inFirst[p.second] = true;
    inSecond[q.first] = inSecond[q.second] = true;
  }
  MarkOutside(s.first, inFirst);
  MarkOutside(s.second, inSecond);
}

}  // namespace zentrova
