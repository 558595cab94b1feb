/*
 * Scores a minutia pair of one template against a pair of the other: angle and length differences
 * gate the match and give a base agreement, which the minutiae's own attributes then scale down.
 */
#include "match/pair_similarity.h"

#include <cstdlib>

#include "match/match_sqrt.h"

namespace zentrova {
namespace {

constexpr int kMaxAngleGap = 10;
constexpr int kMaxLengthGap = 13;

int DeviationAgreement(const MatchMinutia& a, const MatchMinutia& b) {
  return 30 - std::abs(int{a.deviation} - int{b.deviation});
}

int AnisotropyAgreement(const MatchMinutia& a, const MatchMinutia& b) {
  return 64 - std::abs(Low6(a) - Low6(b));
}

}  // namespace

int PairSimilarity(const MinutiaPair& s, const MinutiaPair& t, const MatchTemplate& first,
                   const MatchTemplate& second) {
  const int d1 = Difference(BinaryAngle{s.firstAngle}, BinaryAngle{t.firstAngle});
  const int d2 = Difference(BinaryAngle{s.secondAngle}, BinaryAngle{t.secondAngle});
  const int dl = std::abs(s.length - t.length);
  if (d2 >= kMaxAngleGap || dl >= kMaxLengthGap) return -1;
  const MatchMinutia& a = first.minutiae[s.first];
  const MatchMinutia& b = first.minutiae[s.second];
  const MatchMinutia& a2 = second.minutiae[t.first];
  const MatchMinutia& b2 = second.minutiae[t.second];
  const int agreement = 14 - TableIntSqrt(d1 * d1 + d2 * d2 + dl * dl);
  const int ca = DeviationAgreement(a, a2);
  const int cb = DeviationAgreement(b, b2);
  // The limits above can still let a poor combination through: d1 = 0, d2 = 9, dl = 12 gives root
  // 15 and agreement -1. ca and cb are tested separately because two negative values would
  // multiply to a positive one.
  if (agreement <= 0 || ca <= 0 || cb <= 0) return -1;
  const int ea = AnisotropyAgreement(a, a2);
  const int eb = AnisotropyAgreement(b, b2);
  int z = (((SmallSqrt(ca * cb) * agreement + 15) / 30) * SmallSqrt(ea * eb) + 32) / 64;
  // Integer division rounds down: 14 becomes 10, then 7 if the other minutiae differ too.
  if (High2(a) != High2(a2)) z = z * 3 / 4;
  if (High2(b) != High2(b2)) z = z * 3 / 4;
  return z;
}

}  // namespace zentrova
