#pragma once

#include "match/common/match_template.h"

namespace zentrova {

// The correspondences between three templates of one finger, all referring
// to the templates as they were compared. to_reference2 maps the second
// template onto the reference, to_reference3 the third; second_to_third, when
// not null, maps the second onto the third (only when all three matched).
struct TemplateLinks {
  const MatchCorrespondence& to_reference2;
  const MatchCorrespondence& to_reference3;
  const MatchCorrespondence* second_to_third;
};

// Writes merged's minutiae and their count (at most 57, in this order):
// every reference minutia that another template confirms, averaged with its
// partners; then, given second_to_third, every pair of the second and third
// templates that the reference does not cover, averaged; then every
// reference minutia with nothing already written within 14 pixels (squared
// distance 224) and 15 degrees, unchanged. aligned2 and aligned3 are the
// second and third templates moved onto the reference. Averages cover x, y,
// byte 4 and the low 6 bits of byte 5; direction and kind come from the
// reference (the third template for a second-third pair).
void MergeMinutiae(const MatchTemplate& reference, const MatchTemplate& aligned2,
                   const MatchTemplate& aligned3, const TemplateLinks& links,
                   MatchTemplate& merged);

}  // namespace zentrova
