#include "match/keep_rotation_consistent.h"

#include <algorithm>

#include "match/vote_shift.h"

namespace zentrova {
namespace {

constexpr int kMaxLineGap = 10;

// Walks the candidates whose first-table line direction, turned by
// rotation, lies within kMaxLineGap of the second-table one, calling
// keep(i) for each up to the one that fills the kept list; returns the sum
// of the best similarity of every run of them with the same second-table
// entry, the filling one left out.
template <class Keep>
int ConsistentRuns(const MatchState& s, int rotation, Keep&& keep) {
  int kept = 0;
  int sum = 0;
  int runT = -1;
  int runBest = 0;
  for (int i = 0; i < s.candidateCount; ++i) {
    const PairCandidate& c = s.candidates[i];
    const int second = s.secondTable.entries[c.t].lineDirection;
    const int first = WrapBinary(s.firstTable.entries[c.s].lineDirection + rotation);
    if (Difference(BinaryAngle{second}, BinaryAngle{first}) >= kMaxLineGap) continue;
    keep(i);
    if (++kept == kMaxKept) break;
    if (c.t != runT) {
      sum += runBest;
      runT = c.t;
      runBest = c.z;
    } else {
      runBest = std::max<int>(runBest, c.z);
    }
  }
  return sum + runBest;
}

}  // namespace

void KeepRotationConsistent(MatchState& s) {
  s.keptCount = 0;
  s.shiftHistogramX.fill(0);
  s.shiftHistogramY.fill(0);
  s.secondSum = ConsistentRuns(s, 0, [&](int i) {
    VoteShift(s.candidates[i], s.secondTable, s.firstTable, s.first, s.second, s.shiftHistogramX,
              s.shiftHistogramY);
    s.kept[s.keptCount++] = i;
  });
}

int RotationConsistentSum(const MatchState& s, int rotation) {
  return ConsistentRuns(s, rotation, [](int) {});
}

}  // namespace zentrova
