// Orders a pair table by first_angle so that matching angles can be searched
// with a sliding window.
#pragma once

#include "match/pairs/pair_table.h"

namespace zentrova {

// Stable counting sort on first_angle (0..255) that keeps at most the first 50
// entries of each angle, in table order, and drops the rest.
void SortPairsByAngle(PairTable& table);

// The same sort of from written to a separate table.
void SortPairsByAngle(const PairTable& from, PairTable& to);

// The same sort of the count entries from[0], from[stride], from[2 stride]
// ... written to to, which must not hold them. origin, when given, receives
// for each sorted entry its place k in that list.
void SortPairsByAngle(const MinutiaPair* from, int count, int stride, PairTable& to,
                      int16_t* origin = nullptr);

}  // namespace zentrova
