#pragma once

#include <cstdint>

#include "match/common/match_template.h"

namespace zentrova {

// A quarter off: every reduction of the score.
inline int64_t ThreeQuarters(int64_t score) {
  return score * 3 / 4;
}

// What the verification of a candidate works on: the templates rewritten to
// their corresponding pairs, their full copies (thinned on the way), the
// reference point, the position tolerance, the second pair table's entry
// count, the threshold, whether singular-point pre-alignment succeeded and
// whether the leaders' sum was doubled for the score.
struct VerificationContext {
  MatchTemplate& first;
  MatchTemplate& second;
  MatchTemplate& first_copy;
  MatchTemplate& second_copy;
  int cx;
  int cy;
  int position_tolerance;
  int second_pairs;
  int threshold;
  bool prealigned;
  bool doubled;
};

// Lowers or raises score step by step from the number of confirmed
// correspondences, the local-distance check, the singular-point comparison and
// the crowding check; stops as soon as the score falls below the threshold.
// Returns the score.
int VerifyCandidate(const VerificationContext& c, int confirmed, int score);

}  // namespace zentrova
