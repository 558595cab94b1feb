#include "match/compare/group_candidates.h"

#include <array>

namespace zentrova {
namespace {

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
  int leaders = 0;
  for (int i = 0; i < kept.count; ++i)
    if (!absorbed[i]) kept.list[leaders++] = kept.list[i];
  kept.count = leaders;
  groups.leaders = leaders;
}

}  // namespace zentrova
