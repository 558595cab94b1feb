// How alike a first-table pair and a second-table pair are.
#pragma once

#include "match/match_state.h"

namespace zentrova {

// Similarity 0..14 of first-table entry s (minutiae of first, binary
// directions) and second-table entry t (minutiae of second), or -1 when the
// pairs differ too much to correspond. Expects firstAngles less than 10 apart.
int PairSimilarity(const MinutiaPair& s, const MinutiaPair& t, const MatchTemplate& first,
                   const MatchTemplate& second);

// The cheap part of the test PairSimilarity applies first: second angles
// less than 10 apart (circularly) and lengths less than 13 apart. Lets the
// window search skip most pairs without a call.
inline bool PairsMayCorrespond(const MinutiaPair& s, const MinutiaPair& t) {
  const int dl = s.length - t.length;
  return Difference(BinaryAngle{s.secondAngle}, BinaryAngle{t.secondAngle}) < 10 && dl < 13 &&
         dl > -13;
}

}  // namespace zentrova
