#include "match/keep_rotation_consistent.h"

#include <algorithm>

#include "match/vote_shift.h"

namespace zentrova {
namespace {

constexpr int kMaxLineGap = 10;

}  // namespace

void KeepRotationConsistent(MatchState& s) {
  s.keptCount = 0;
  s.secondSum = 0;
  s.shiftHistogramX.fill(0);
  s.shiftHistogramY.fill(0);
  int runT = -1;
  int runBest = 0;
  for (int i = 0; i < s.candidateCount; ++i) {
    const PairCandidate& c = s.candidates[i];
    const int second = s.secondTable.entries[c.t].lineDirection;
    const int first = s.firstTable.entries[c.s].lineDirection;
    if (Difference(BinaryAngle{second}, BinaryAngle{first}) >= kMaxLineGap) continue;
    VoteShift(c, s.secondTable, s.firstTable, s.first, s.second, s.shiftHistogramX,
              s.shiftHistogramY);
    s.kept[s.keptCount++] = i;
    if (s.keptCount == kMaxKept) break;
    if (c.t != runT) {
      s.secondSum += runBest;
      runT = c.t;
      runBest = c.z;
    } else {
      runBest = std::max<int>(runBest, c.z);
    }
  }
  s.secondSum += runBest;
}

}  // namespace zentrova
