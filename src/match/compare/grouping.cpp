/*
 * Carries the grouping phase on records passed in by the caller. GroupCandidates grows connected
 * groups, stores one best pair of table entries for each and shrinks the kept list to the leaders.
 * MarkUnmatchedMinutiae works from those best pairs, while FillCorrespondence works from the
 * shrunken kept list, so both depend on grouping having run.
 */
#include "match/compare/grouping.h"

#include <array>

namespace zentrova {
namespace {

// Flags the table entries held by the group being grown. One instance serves all groups, so
// GrowGroup must hand it back all false.
struct Membership {
  std::array<bool, kPairTableCapacity> t{};
  std::array<bool, kPairTableCapacity> s{};
};

// Builds the group led by kept[i] and returns its best candidate.
PairCandidate GrowGroup(const WindowCandidates& window, const KeptCandidates& kept,
                        CandidateGroups& groups, int i, std::array<bool, kMaxKept>& absorbed,
                        Membership& in) {
  PairCandidate best = window.list[kept.list[i]];
  int members = 0;
  // Lists the entries as well as flagging them, so the cleanup can reset just those instead of
  // both whole tables.
  auto add = [&](const PairCandidate& c) {
    in.t[c.t] = true;
    in.s[c.s] = true;
    groups.member_t[members] = c.t;
    groups.member_s[members] = c.s;
    ++members;
  };
  add(best);
  for (bool grew = true; grew;) {
    grew = false;
    // Starting after i is enough: earlier candidates are absorbed or lead finished groups, which
    // share no entry with what remains.
    for (int j = i + 1; j < kept.count; ++j) {
      if (absorbed[j]) continue;
      const PairCandidate& c = window.list[kept.list[j]];
      if (!in.t[c.t] && !in.s[c.s]) continue;
      absorbed[j] = true;
      add(c);
      if (c.z >= best.z) best = c;
      grew = true;
    }
  }
  for (int m = 0; m < members; ++m) {
    in.t[groups.member_t[m]] = false;
    in.s[groups.member_s[m]] = false;
  }
  return best;
}

}  // namespace

void GroupCandidates(const WindowCandidates& window, KeptCandidates& kept,
                     CandidateGroups& groups) {
  std::array<bool, kMaxKept> absorbed{};
  Membership in;
  groups.count = 0;
  groups.leader_sum = 0;
  for (int i = 0; i < kept.count; ++i) {
    if (absorbed[i]) continue;
    const PairCandidate best = GrowGroup(window, kept, groups, i, absorbed, in);
    groups.best[groups.count++] = {best.t, best.s};
    if (groups.count == kMaxGroups) break;
    groups.leader_sum += best.z;
  }
  // Compacts in place; leaders cannot run ahead of i, so no unread entry is overwritten. Absorbed
  // flags 0 1 0 1 leave the entries at 0 and 2.
  int leaders = 0;
  for (int i = 0; i < kept.count; ++i)
    if (!absorbed[i]) kept.list[leaders++] = kept.list[i];
  kept.count = leaders;
  groups.leaders = leaders;
}

namespace {

// Minutiae are marked rather than removed, so the indices held in the pair tables stay valid.
void MarkOutside(MatchTemplate& feature, const std::array<bool, kMaxMinutiae>& matched) {
  for (int k = 0; k < feature.minutia_count; ++k)
    if (!matched[k]) feature.minutiae[k].direction = -1;
}

}  // namespace

void MarkUnmatchedMinutiae(const PairTables& tables, const CandidateGroups& groups,
                           WorkingTemplates& templates) {
  std::array<bool, kMaxMinutiae> in_first{};
  std::array<bool, kMaxMinutiae> in_second{};
  // Just the best pair counts: a minutia that appears solely in a group's other members ends up
  // marked.
  for (int g = 0; g < groups.count; ++g) {
    const MinutiaPair& p = tables.first.entries[groups.best[g].s];
    const MinutiaPair& q = tables.second.entries[groups.best[g].t];
    in_first[p.first] = in_first[p.second] = true;
    in_second[q.first] = in_second[q.second] = true;
  }
  MarkOutside(templates.first, in_first);
  MarkOutside(templates.second, in_second);
}

namespace {

void Offer(int first_minutia, int second_minutia, std::array<bool, kMaxMinutiae>& first_listed,
           std::array<bool, kMaxMinutiae>& second_listed, MatchCorrespondence& record) {
  if (first_listed[first_minutia] || second_listed[second_minutia]) return;
  if (record.count >= kMaxMinutiae) return;
  first_listed[first_minutia] = second_listed[second_minutia] = true;
  record.first_index[record.count] = first_minutia;
  record.second_index[record.count] = second_minutia;
  ++record.count;
}

}  // namespace

void FillCorrespondence(const WorkingTemplates& templates, const PairTables& tables,
                        const WindowCandidates& window, const KeptCandidates& kept,
                        const Alignment& alignment, MatchCorrespondence& record) {
  std::array<bool, kMaxMinutiae> first_listed{};
  std::array<bool, kMaxMinutiae> second_listed{};
  record.count = 0;
  for (int k = 0; k < kept.count; ++k) {
    const PairCandidate& c = window.list[kept.list[k]];
    const MinutiaPair& p = tables.first.entries[c.s];
    const MinutiaPair& q = tables.second.entries[c.t];
    Offer(p.first, q.first, first_listed, second_listed, record);
    // Offered even when the first pairing was refused, so a leader can add two pairings, one or
    // none.
    Offer(p.second, q.second, first_listed, second_listed, record);
  }
  record.rotation = alignment.rotation_degrees;
  record.shift_x = alignment.shift_x;
  record.shift_y = alignment.shift_y;
  record.center_x = templates.cx - alignment.shift_x;
  record.center_y = templates.cy - alignment.shift_y;
}

}  // namespace zentrova
