#include "match/merge/merge_minutiae.h"

#include <cstdint>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

constexpr int64_t kCoveredDistance = 224;  // squared, inclusive
constexpr int kCoveredTurn = 15;           // degrees, exclusive

// The first-template minutia paired with second-template minutia index in
// the record, or -1.
int PartnerOf(const MatchCorrespondence& record, int index) {
  for (int k = 0; k < record.count; ++k)
    if (record.second_index[k] == index) return record.first_index[k];
  return -1;
}

bool ListedAsFirst(const MatchCorrespondence& record, int index) {
  for (int k = 0; k < record.count; ++k)
    if (record.first_index[k] == index) return true;
  return false;
}

// Mean of a minutia and up to two partners (null for a missing one): x, y,
// byte 4 and the low 6 bits of byte 5; direction and kind bits of `own`.
MatchMinutia Averaged(const MatchMinutia& own, const MatchMinutia* a, const MatchMinutia* b) {
  int n = 1, x = own.x, y = own.y, deviation = own.deviation, low = Low6(own);
  for (const MatchMinutia* m : {a, b}) {
    if (m == nullptr) continue;
    ++n;
    x += m->x;
    y += m->y;
    deviation += m->deviation;
    low += Low6(*m);
  }
  MatchMinutia out = own;
  out.x = static_cast<int16_t>(x / n);
  out.y = static_cast<int16_t>(y / n);
  out.deviation = static_cast<uint8_t>(deviation / n);
  out.kind_byte = static_cast<uint8_t>((own.kind_byte & 0xC0) | (low / n));
  return out;
}

bool Covered(const MatchTemplate& merged, const MatchMinutia& m) {
  for (int k = 0; k < merged.minutia_count; ++k) {
    const MatchMinutia& w = merged.minutiae[k];
    if (SquaredDistance(w, m) <= kCoveredDistance &&
        Difference(Degrees{w.direction}, Degrees{m.direction}) < kCoveredTurn)
      return true;
  }
  return false;
}

// Appends m; false once the template is full.
bool Append(MatchTemplate& merged, const MatchMinutia& m) {
  merged.minutiae[merged.minutia_count++] = m;
  return merged.minutia_count < kMaxMinutiae;
}

// Reference minutiae confirmed by the second or third template.
bool AddConfirmed(const MatchTemplate& reference, const MatchTemplate& aligned2,
                  const MatchTemplate& aligned3, const TemplateLinks& links,
                  MatchTemplate& merged) {
  for (int i = 0; i < reference.minutia_count; ++i) {
    const int p2 = PartnerOf(links.to_reference2, i);
    const int p3 = PartnerOf(links.to_reference3, i);
    if (p2 < 0 && p3 < 0) continue;
    const MatchMinutia m =
        Averaged(reference.minutiae[i], p2 < 0 ? nullptr : &aligned2.minutiae[p2],
                 p3 < 0 ? nullptr : &aligned3.minutiae[p3]);
    if (!Append(merged, m)) return false;
  }
  return true;
}

// Pairs of the second and third templates whose members the reference does
// not list.
bool AddSecondThirdPairs(const MatchTemplate& aligned2, const MatchTemplate& aligned3,
                         const TemplateLinks& links, MatchTemplate& merged) {
  for (int k = 0; k < aligned3.minutia_count; ++k) {
    const int p = PartnerOf(*links.second_to_third, k);
    if (p < 0 || ListedAsFirst(links.to_reference3, k) || ListedAsFirst(links.to_reference2, p))
      continue;
    if (!Append(merged, Averaged(aligned3.minutiae[k], &aligned2.minutiae[p], nullptr)))
      return false;
  }
  return true;
}

void AddUncovered(const MatchTemplate& reference, MatchTemplate& merged) {
  for (int i = 0; i < reference.minutia_count; ++i) {
    if (Covered(merged, reference.minutiae[i])) continue;
    if (!Append(merged, reference.minutiae[i])) return;
  }
}

}  // namespace

void MergeMinutiae(const MatchTemplate& reference, const MatchTemplate& aligned2,
                   const MatchTemplate& aligned3, const TemplateLinks& links,
                   MatchTemplate& merged) {
  merged.minutia_count = 0;
  if (!AddConfirmed(reference, aligned2, aligned3, links, merged)) return;
  if (links.second_to_third != nullptr && !AddSecondThirdPairs(aligned2, aligned3, links, merged))
    return;
  AddUncovered(reference, merged);
}

}  // namespace zentrova
