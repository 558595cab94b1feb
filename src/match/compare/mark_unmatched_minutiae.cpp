#include "match/compare/mark_unmatched_minutiae.h"

#include <array>

namespace zentrova {
namespace {

void MarkOutside(MatchTemplate& feature, const std::array<bool, kMaxMinutiae>& matched) {
  for (int k = 0; k < feature.minutiaCount; ++k)
    if (!matched[k]) feature.minutiae[k].direction = -1;
}

}  // namespace

void MarkUnmatchedMinutiae(const PairTables& tables, const CandidateGroups& groups,
                           WorkingTemplates& templates) {
  std::array<bool, kMaxMinutiae> inFirst{};
  std::array<bool, kMaxMinutiae> inSecond{};
  for (int g = 0; g < groups.count; ++g) {
    const MinutiaPair& p = tables.first.entries[groups.best[g].s];
    const MinutiaPair& q = tables.second.entries[groups.best[g].t];
    inFirst[p.first] = inFirst[p.second] = true;
    inSecond[q.first] = inSecond[q.second] = true;
  }
  MarkOutside(templates.first, inFirst);
  MarkOutside(templates.second, inSecond);
}

}  // namespace zentrova
