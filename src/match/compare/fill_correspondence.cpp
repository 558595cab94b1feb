/*
 * Walks the kept list and turns each leader's two table entries into two minutia pairings, which
 * Offer filters. Local flag arrays keep the pairings one-to-one, so the earlier leader wins a
 * contested minutia. The list must already be reduced to leaders, and the rotation and shift must
 * be set.
 */
#include "match/compare/fill_correspondence.h"

#include <array>

namespace zentrova {
namespace {

void Offer(int firstMinutia, int secondMinutia, std::array<bool, kMaxMinutiae>& firstListed,
           std::array<bool, kMaxMinutiae>& secondListed, MatchCorrespondence& record) {
  // One side being taken is enough to refuse: once 3-7 is listed, both 3-9 and 5-7 are dropped.
  if (firstListed[firstMinutia] || secondListed[secondMinutia]) return;
  if (record.count >= kMaxMinutiae) return;
  firstListed[firstMinutia] = secondListed[secondMinutia] = true;
  record.firstIndex[record.count] = firstMinutia;
  record.secondIndex[record.count] = secondMinutia;
  ++record.count;
}

}  // namespace

void FillCorrespondence(const MatchState& s, MatchCorrespondence& record) {
  std::array<bool, kMaxMinutiae> firstListed{};
  std::array<bool, kMaxMinutiae> secondListed{};
  record.count = 0;
  for (int k = 0; k < s.keptCount; ++k) {
    const PairCandidate& c = s.candidates[s.kept[k]];
    const MinutiaPair& p = s.firstTable.entries[c.s];
    const MinutiaPair& q = s.secondTable.entries[c.t];
    Offer(p.first, q.first, firstListed, secondListed, record);
    Offer(p.second, q.second, firstListed, secondListed, record);
  }
  record.rotation = s.rotationDegrees;
  record.shiftX = s.shiftX;
  record.shiftY = s.shiftY;
  record.centerX = s.cx - s.shiftX;
  record.centerY = s.cy - s.shiftY;
}

}  // namespace zentrova
