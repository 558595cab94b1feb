#include "match/merge/merge_three_templates.h"

#include <utility>

#include "match/common/match_template.h"
#include "match/compare/match_templates.h"
#include "match/merge/invert_correspondence.h"
#include "match/merge/merge_minutiae.h"
#include "match/merge/merge_singular_points.h"
#include "match/merge/transform_by_correspondence.h"
#include "template/feature_template.h"

namespace zentrova {
namespace {

constexpr int kAgreement = 30;

// Scores `from` against `onto` without singular-point pre-alignment; record
// then maps `from` onto `onto`.
int Correspond(const uint8_t* from, const uint8_t* onto, MatchCorrespondence& record) {
  int try_singular = 0;
  return MatchTemplates(from, onto, record, {MatchMode::kCorrespond, kAgreement}, try_singular);
}

void Align(MatchTemplate& t, const MatchCorrespondence& r) {
  TransformByCorrespondence(t, r.rotation, r.center_x, r.center_y, r.shift_x, r.shift_y);
}

}  // namespace

int MergeThreeTemplates(const uint8_t* t1, const uint8_t* t2, const uint8_t* t3, uint8_t* merged) {
  if (!ValidateTemplate(t1) || !ValidateTemplate(t2) || !ValidateTemplate(t3)) return 0;
  MatchTemplate c1, c2, c3;
  DecodeTemplate(t1, c1);
  DecodeTemplate(t2, c2);
  DecodeTemplate(t3, c3);

  // The matcher only reads the records, so each comparison starts from the
  // templates as they came.
  MatchCorrespondence r21, r23, r31;
  const int s21 = Correspond(t2, t1, r21);
  const int s23 = Correspond(t2, t3, r23);
  const int s31 = Correspond(t3, t1, r31);
  const int low = (s21 < kAgreement) + (s23 < kAgreement) + (s31 < kAgreement);
  if (low > 1) return 0;

  // The reference is the template that matched both others; r21 and r31
  // then carry the other two onto it.
  if (s31 < kAgreement) {
    std::swap(c1, c2);
    r21 = InvertCorrespondence(r21);
    r31 = InvertCorrespondence(r23);
  } else if (s21 < kAgreement) {
    std::swap(c1, c3);
    r31 = InvertCorrespondence(r31);
    r21 = r23;
  }
  Align(c2, r21);
  Align(c3, r31);

  MatchTemplate out;
  MergeSingularPoints(c1, c2, c3, out);
  MergeMinutiae(c1, c2, c3, {r21, r31, low == 0 ? &r23 : nullptr}, out);
  out.ridge_spacing =
      static_cast<int16_t>((c1.ridge_spacing + c2.ridge_spacing + c3.ridge_spacing) / 3);
  // The merge writes into the caller's buffer: what lies past the counts stays.
  EncodeTemplate(out, merged, PastTheCounts::kKept);
  return 1;
}

}  // namespace zentrova
