/*
 * Grows one group at a time from the first unabsorbed kept candidate, using flags for the table
 * entries the group already holds. GroupCandidates records each group's best pair, then compacts
 * the kept list. The member lists in the state are scratch space, overwritten by the next group.
 */
#include "match/compare/group_candidates.h"

#include <array>

namespace zentrova {
namespace {

struct Membership {
  std::array<bool, kPairTableCapacity> t{};
  std::array<bool, kPairTableCapacity> s{};
};

// Builds the group led by kept[i] and returns its best candidate.
PairCandidate GrowGroup(MatchState& st, int i, std::array<bool, kMaxKept>& absorbed,
                        Membership& in) {
  PairCandidate best = st.candidates[st.kept[i]];
  int members = 0;
  auto add = [&](const PairCandidate& c) {
    in.t[c.t] = true;
    in.s[c.s] = true;
    st.memberT[members] = c.t;
    st.memberS[members] = c.s;
    ++members;
  };
  add(best);
  // Passes repeat until one adds nothing, because a late member can link an earlier candidate:
  // with leader (t 1, s 1), then (2,3), then (1,3), the middle one joins in the second pass.
  for (bool grew = true; grew;) {
    grew = false;
    for (int j = i + 1; j < st.keptCount; ++j) {
      if (absorbed[j]) continue;
      const PairCandidate& c = st.candidates[st.kept[j]];
      if (!in.t[c.t] && !in.s[c.s]) continue;
      absorbed[j] = true;
      add(c);
      if (c.z >= best.z) best = c;
      grew = true;
    }
  }
  // The flags are shared by all groups, so they must be false again before the next one starts.
  for (int m = 0; m < members; ++m) {
    in.t[st.memberT[m]] = false;
    in.s[st.memberS[m]] = false;
  }
  return best;
}

}  // namespace

void GroupCandidates(MatchState& s) {
  std::array<bool, kMaxKept> absorbed{};
  Membership in;
  s.groupCount = 0;
  s.thirdSum = 0;
  for (int i = 0; i < s.keptCount; ++i) {
    if (absorbed[i]) continue;
    const PairCandidate best = GrowGroup(s, i, absorbed, in);
    s.groups[s.groupCount++] = {best.t, best.s};
    if (s.groupCount == kMaxGroups) break;
    s.thirdSum += best.z;
  }
  int leaders = 0;
  for (int i = 0; i < s.keptCount; ++i)
    if (!absorbed[i]) s.kept[leaders++] = s.kept[i];
  s.keptCount = leaders;
  s.leaders = leaders;
}

}  // namespace zentrova
