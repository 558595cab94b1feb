#include "match/compare/keep_rotation_consistent.h"

#include <algorithm>

#include "match/compare/vote_shift.h"

namespace zentrova {
namespace {

constexpr int kMaxLineGap = 10;

}  // namespace

void KeepRotationConsistent(const WorkingTemplates& templates, const PairTables& tables,
                            const WindowCandidates& window, KeptCandidates& kept,
                            Alignment& alignment) {
  alignment.shift_histogram_x.fill(0);
  alignment.shift_histogram_y.fill(0);
  // The kept list first, without a branch on whether a candidate agrees
  // (every candidate is written, counted only when it does); the loop ends
  // with the candidate that fills the list.
  kept.count = 0;
  for (int i = 0; i < window.count && kept.count < kMaxKept; ++i) {
    const PairCandidate& c = window.list[i];
    const int second = tables.second.entries[c.t].lineDirection;
    const int first = tables.first.entries[c.s].lineDirection;
    kept.list[kept.count] = i;
    kept.count += Difference(BinaryAngle{second}, BinaryAngle{first}) < kMaxLineGap;
  }
  for (int k = 0; k < kept.count; ++k)
    VoteShift(window.list[kept.list[k]], tables.second, tables.first, templates.first,
              templates.second, alignment.shift_histogram_x, alignment.shift_histogram_y);
  // The runs' bests, the candidate that filled the list left out.
  const int summed = kept.count == kMaxKept ? kMaxKept - 1 : kept.count;
  alignment.rotation_sum = 0;
  int runT = -1;
  int runBest = 0;
  for (int k = 0; k < summed; ++k) {
    const PairCandidate& c = window.list[kept.list[k]];
    if (c.t != runT) {
      alignment.rotation_sum += runBest;
      runT = c.t;
      runBest = c.z;
    } else {
      runBest = std::max<int>(runBest, c.z);
    }
  }
  alignment.rotation_sum += runBest;
}

int RotationConsistentSum(const PairTables& tables, const WindowCandidates& window, int rotation) {
  // The sum of KeepRotationConsistent without its branches on the data
  // (whether a candidate agrees with the rotation is as good as random for
  // most comparisons): the list holds each second-table entry's candidates
  // together, so a run's best is the best of its entry's kept candidates,
  // 0 for an entry without any. Masks of all ones or zeros choose.
  int kept = 0;
  int sum = 0;
  int lastT = -1;
  int runBest = 0;
  for (int i = 0; i < window.count && kept < kMaxKept; ++i) {
    const PairCandidate& c = window.list[i];
    const int second = tables.second.entries[c.t].lineDirection;
    const int first = WrapBinary(tables.first.entries[c.s].lineDirection + rotation);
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
