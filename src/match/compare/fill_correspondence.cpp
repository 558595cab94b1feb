#include "match/compare/fill_correspondence.h"

#include <array>

namespace zentrova {
namespace {

void Offer(int firstMinutia, int secondMinutia, std::array<bool, kMaxMinutiae>& firstListed,
           std::array<bool, kMaxMinutiae>& secondListed, MatchCorrespondence& record) {
  if (firstListed[firstMinutia] || secondListed[secondMinutia]) return;
  if (record.count >= kMaxMinutiae) return;
  firstListed[firstMinutia] = secondListed[secondMinutia] = true;
  record.firstIndex[record.count] = firstMinutia;
  record.secondIndex[record.count] = secondMinutia;
  ++record.count;
}

}  // namespace

void FillCorrespondence(const WorkingTemplates& templates, const PairTables& tables,
                        const WindowCandidates& window, const KeptCandidates& kept,
                        const Alignment& alignment, MatchCorrespondence& record) {
  std::array<bool, kMaxMinutiae> firstListed{};
  std::array<bool, kMaxMinutiae> secondListed{};
  record.count = 0;
  for (int k = 0; k < kept.count; ++k) {
    const PairCandidate& c = window.list[kept.list[k]];
    const MinutiaPair& p = tables.first.entries[c.s];
    const MinutiaPair& q = tables.second.entries[c.t];
    Offer(p.first, q.first, firstListed, secondListed, record);
    Offer(p.second, q.second, firstListed, secondListed, record);
  }
  record.rotation = alignment.rotation_degrees;
  record.shiftX = alignment.shift_x;
  record.shiftY = alignment.shift_y;
  record.centerX = templates.cx - alignment.shift_x;
  record.centerY = templates.cy - alignment.shift_y;
}

}  // namespace zentrova
