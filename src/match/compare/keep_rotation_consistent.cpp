#include "match/compare/keep_rotation_consistent.h"

#include <algorithm>

#include "match/compare/vote_shift.h"

namespace zentrova {
namespace {

constexpr int kMaxLineGap = 10;

}  // namespace

void KeepRotationConsistent(MatchState& s) {
  s.shiftHistogramX.fill(0);
  s.shiftHistogramY.fill(0);
  // The kept list first, without a branch on whether a candidate agrees
  // (every candidate is written, counted only when it does); the loop ends
  // with the candidate that fills the list.
  s.keptCount = 0;
  for (int i = 0; i < s.candidateCount && s.keptCount < kMaxKept; ++i) {
    const PairCandidate& c = s.candidates[i];
    const int second = s.secondTable.entries[c.t].lineDirection;
    const int first = s.firstTable.entries[c.s].lineDirection;
    s.kept[s.keptCount] = i;
    s.keptCount += Difference(BinaryAngle{second}, BinaryAngle{first}) < kMaxLineGap;
  }
  for (int k = 0; k < s.keptCount; ++k)
    VoteShift(s.candidates[s.kept[k]], s.secondTable, s.firstTable, s.first, s.second,
              s.shiftHistogramX, s.shiftHistogramY);
  // The runs' bests, the candidate that filled the list left out.
  const int summed = s.keptCount == kMaxKept ? kMaxKept - 1 : s.keptCount;
  s.secondSum = 0;
  int runT = -1;
  int runBest = 0;
  for (int k = 0; k < summed; ++k) {
    const PairCandidate& c = s.candidates[s.kept[k]];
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

int RotationConsistentSum(const MatchState& s, int rotation) {
  // The sum of KeepRotationConsistent without its branches on the data
  // (whether a candidate agrees with the rotation is as good as random for
  // most comparisons): the list holds each second-table entry's candidates
  // together, so a run's best is the best of its entry's kept candidates,
  // 0 for an entry without any. Masks of all ones or zeros choose.
  int kept = 0;
  int sum = 0;
  int lastT = -1;
  int runBest = 0;
  for (int i = 0; i < s.candidateCount && kept < kMaxKept; ++i) {
    const PairCandidate& c = s.candidates[i];
    const int second = s.secondTable.entries[c.t].lineDirection;
    const int first = WrapBinary(s.firstTable.entries[c.s].lineDirection + rotation);
    const bool consistent = Difference(BinaryAngle{second}, BinaryAngle{first}) < kMaxLineGap;
    kept += consistent;
    // The candidate that fills the kept list is left out of the sum.
    const int counted = -static_cast<int>(consistent & (kept < kMaxKept));
    const int newEntry = -static_cast<int>(c.t != lastT);
    sum += runBest & newEntry;
    runBest = std::max(runBest & ~newEntry, c.z & counted);
    lastT = c.t;
  }
  return sum + runBest;
}

}  // namespace zentrova
