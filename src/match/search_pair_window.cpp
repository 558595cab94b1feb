#include "match/search_pair_window.h"

#include <algorithm>
#include <array>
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

// Scores first-table entries [begin, end), all inside t's window, into
// candidates and best; false when the candidate list filled.
bool ScoreWindow(MatchState& s, int t, int begin, int end, int& best) {
  const MinutiaPair& pt = s.secondTable.entries[t];
  for (int k = begin; k < end; ++k) {
    const MinutiaPair& pk = s.firstTable.entries[k];
    if (!PairsMayCorrespond(pk, pt)) continue;
    const int z = PairSimilarity(pk, pt, s.first, s.second);
    if (z < 0) continue;
    if (!AddCandidate(s, t, k, z)) return false;
    best = std::max(best, z);
  }
  return true;
}

// The scan of one second-table entry exactly as defined: from start on, an
// entry outside the window moves start to it until the window is found (back
// to where it was when the table ends first), the first entry outside after
// it ends the scan, and a match across angle 0 restarts the next scan at 0.
bool ScanFromStart(MatchState& s, int t, int& start, int& best) {
  const MinutiaPair& pt = s.secondTable.entries[t];
  const int last = s.firstTable.count - 1;
  const int saved = start;
  bool found = false;
  for (int k = start; k <= last; ++k) {
    const MinutiaPair& pk = s.firstTable.entries[k];
    if (CircularDifference(pk.firstAngle, pt.firstAngle) >= kWindow) {
      if (found) break;
      start = k == last ? saved : k;
      continue;
    }
    found = true;
    if (std::abs(pk.firstAngle - pt.firstAngle) > kWrappedGap) start = 0;
    if (!ScoreWindow(s, t, k, k + 1, best)) return false;
  }
  return true;
}

// Index of the first first-table entry with firstAngle >= a, for a = 0..256,
// when the table is sorted by firstAngle.
bool IndexAngles(const PairTable& table, std::array<int, 257>& from) {
  int k = 0;
  for (int a = 0; a <= 256; ++a) {
    while (k < table.count && table.entries[k].firstAngle < a) ++k;
    from[a] = k;
  }
  for (int j = 1; j < table.count; ++j)
    if (table.entries[j].firstAngle < table.entries[j - 1].firstAngle) return false;
  return from[256] == table.count;
}

// The same scan for a window that cannot reach across angle 0 (firstAngle
// 10..245), found by index: entries before the window only move start to the
// last of them, and the window is one run of the sorted table.
bool ScanIndexed(MatchState& s, int t, const std::array<int, 257>& from, int& start, int& best) {
  const int angle = s.secondTable.entries[t].firstAngle;
  const int begin = std::max(start, from[angle - kWindow + 1]);
  const int end = from[angle + kWindow];
  if (begin >= end) return true;  // no window: the scan ran to the end, start stays
  start = std::max(start, begin - 1);
  return ScoreWindow(s, t, begin, end, best);
}

}  // namespace

void SearchPairWindow(MatchState& s) {
  s.candidateCount = 0;
  s.firstSum = 0;
  s.rotationHistogram.fill(0);
  std::array<int, 257> from;
  const bool indexed = IndexAngles(s.firstTable, from);
  int start = 0;
  for (int t = 0; t < s.secondTable.count; ++t) {
    const int angle = s.secondTable.entries[t].firstAngle;
    int best = 0;
    const bool room = indexed && angle >= kWindow && angle + kWindow <= 255
                          ? ScanIndexed(s, t, from, start, best)
                          : ScanFromStart(s, t, start, best);
    s.firstSum += best;
    if (!room) return;
  }
}

}  // namespace zentrova
