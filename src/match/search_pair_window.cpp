#include "match/search_pair_window.h"

#include <algorithm>
#include <cstdlib>

#include "match/pair_similarity.h"

namespace zentrova {
namespace {

constexpr int kWindow = 10;
constexpr int kWrappedGap = 246;  // a plain gap beyond this matched across 0

// Appends the candidate; false when that filled the list (the candidate then
// does not vote).
bool AddCandidate(MatchState& s, int t, int k, int z) {
  s.candidates[s.candidateCount++] = {static_cast<int16_t>(t), static_cast<int16_t>(k),
                                      static_cast<int16_t>(z)};
  if (s.candidateCount == kMaxCandidates) return false;
  const MinutiaPair& first = s.firstTable.entries[k];
  const MinutiaPair& second = s.secondTable.entries[t];
  const int a = s.first.minutiae[first.first].direction;
  const int b = s.first.minutiae[first.second].direction;
  s.rotationHistogram[WrapBinary(s.secondDirections[second.first] - a)] += z;
  s.rotationHistogram[WrapBinary(s.secondDirections[second.second] - b)] += z;
  return true;
}

}  // namespace

void SearchPairWindow(MatchState& s) {
  s.candidateCount = 0;
  s.firstSum = 0;
  s.rotationHistogram.fill(0);
  const int last = s.firstTable.count - 1;
  int start = 0;
  for (int t = 0; t < s.secondTable.count; ++t) {
    const MinutiaPair& pt = s.secondTable.entries[t];
    int best = 0;
    bool found = false;
    const int saved = start;
    bool full = false;
    for (int k = start; k <= last; ++k) {
      const MinutiaPair& pk = s.firstTable.entries[k];
      if (CircularDifference(pk.firstAngle, pt.firstAngle) >= kWindow) {
        if (found) break;
        start = k == last ? saved : k;
        continue;
      }
      const int z = PairSimilarity(pk, pt, s.first, s.second);
      found = true;
      if (std::abs(pk.firstAngle - pt.firstAngle) > kWrappedGap) start = 0;
      if (z < 0) continue;
      if (!AddCandidate(s, t, k, z)) {
        full = true;
        break;
      }
      best = std::max(best, z);
    }
    s.firstSum += best;
    if (full) return;
  }
}

}  // namespace zentrova
