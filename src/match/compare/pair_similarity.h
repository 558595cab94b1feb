// How alike a first-table pair and a second-table pair are. Defined here so
// that the window search, which calls it for every pair passing its
// pre-filter, has it inlined.
#pragma once

#include <cstdlib>

#include "match/common/match_sqrt.h"
#include "match/compare/comparison_records.h"

namespace zentrova {

namespace pair_similarity_detail {

inline constexpr int kMaxAngleGap = 10;
inline constexpr int kMaxLengthGap = 13;

inline int DeviationAgreement(const MatchMinutia& a, const MatchMinutia& b) {
  return 30 - std::abs(int{a.deviation} - int{b.deviation});
}

inline int AnisotropyAgreement(const MatchMinutia& a, const MatchMinutia& b) {
  return 64 - std::abs(Low6(a) - Low6(b));
}

}  // namespace pair_similarity_detail

// The similarity of pairs (a, b) of the first template and (a2, b2) of the
// second whose angles and lengths agree closely enough, from agreement = 14
// minus the root of the sum of their squared differences; -1 when they
// cannot correspond. Every product below is non-negative, so the unsigned
// arithmetic gives the same quotients with cheaper divisions.
inline int SimilarityFromAgreement(int agreement, const MatchMinutia& a, const MatchMinutia& b,
                                   const MatchMinutia& a2, const MatchMinutia& b2) {
  using namespace pair_similarity_detail;
  const int ca = DeviationAgreement(a, a2);
  const int cb = DeviationAgreement(b, b2);
  if (agreement <= 0 || ca <= 0 || cb <= 0) return -1;
  const auto ea = static_cast<unsigned>(AnisotropyAgreement(a, a2));
  const auto eb = static_cast<unsigned>(AnisotropyAgreement(b, b2));
  const auto deviations = static_cast<unsigned>(SmallSqrt(ca * cb));
  unsigned z = (((deviations * static_cast<unsigned>(agreement) + 15) / 30) *
                    static_cast<unsigned>(SmallSqrt(static_cast<int>(ea * eb))) +
                32) /
               64;
  // A quarter off for each pair of minutiae of different kinds, chosen by
  // mask: the kinds are as good as random, a branch on them a coin toss.
  z -= (z - z * 3 / 4) & (0u - static_cast<unsigned>(High2(a) != High2(a2)));
  z -= (z - z * 3 / 4) & (0u - static_cast<unsigned>(High2(b) != High2(b2)));
  return static_cast<int>(z);
}

// Similarity 0..14 of first-table entry s (minutiae of first, binary
// directions) and second-table entry t (minutiae of second), or -1 when the
// pairs differ too much to correspond. Expects first_angles less than 10 apart.
inline int PairSimilarity(const MinutiaPair& s, const MinutiaPair& t, const MatchTemplate& first,
                          const MatchTemplate& second) {
  using namespace pair_similarity_detail;
  const int d1 = Difference(BinaryAngle{s.first_angle}, BinaryAngle{t.first_angle});
  const int d2 = Difference(BinaryAngle{s.second_angle}, BinaryAngle{t.second_angle});
  const int dl = std::abs(s.length - t.length);
  if (d2 >= kMaxAngleGap || dl >= kMaxLengthGap) return -1;
  return SimilarityFromAgreement(14 - TableIntSqrt(d1 * d1 + d2 * d2 + dl * dl),
                                 first.minutiae[s.first], first.minutiae[s.second],
                                 second.minutiae[t.first], second.minutiae[t.second]);
}

// The cheap part of the test PairSimilarity applies first: second angles
// less than 10 apart (circularly) and lengths less than 13 apart. Lets the
// window search skip most pairs without a call.
inline bool PairsMayCorrespond(const MinutiaPair& s, const MinutiaPair& t) {
  const int dl = s.length - t.length;
  return Difference(BinaryAngle{s.second_angle}, BinaryAngle{t.second_angle}) < 10 && dl < 13 &&
         dl > -13;
}

}  // namespace zentrova
