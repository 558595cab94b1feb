#pragma once

#include <cstdint>

namespace zentrova {

// Lowers or raises *score step by step from the number of confirmed
// correspondences, the local-distance check, the singular-point comparison and
// the crowding check, on templates rewritten to their corresponding pairs.
// above: the score had risen above the base score (kept for the record); n:
// the second pair table's entry count; sb: the base score; t: the threshold;
// prealigned: the singular-point pre-alignment succeeded; doubled: the sum was
// doubled for the score. The copies are thinned on the way.
void VerifyCandidate(uint8_t* first, uint8_t* second, uint8_t* firstCopy, uint8_t* secondCopy,
                     int above, int confirmed, int cx, int cy, int p, int n, int sb, int t,
                     int* score, int prealigned, int doubled);

}  // namespace zentrova
