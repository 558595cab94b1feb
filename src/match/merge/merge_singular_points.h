#pragma once

#include "match/common/match_template.h"

namespace zentrova {

// Fuses the singular points of three aligned templates of one finger into
// merged (singular points and their count, pattern class, central ridge
// density; nothing else of merged is touched). Points of the reference are
// joined by the nearest agreeing point of each other template; points left
// over in the second and third start points of their own unless they fall
// on one already kept. Points with a direction come before those without,
// then points seen in more templates; two at most are kept. The class is the
// one at least two templates share, else 0; the density is the mean.
void MergeSingularPoints(const MatchTemplate& reference, const MatchTemplate& aligned2,
                         const MatchTemplate& aligned3, MatchTemplate& merged);

}  // namespace zentrova
