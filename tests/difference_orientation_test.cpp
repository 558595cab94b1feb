#include "extract/enhance/difference_orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <random>

namespace zentrova {
namespace {

// Each neighbour pair feeds its own term: horizontal, first diagonal
// (upper left and lower right), vertical, second diagonal.
TEST(PixelDifferences, TermOrder) {
  const uint8_t above[] = {1, 2, 4};
  const uint8_t row[] = {8, 100, 16};
  const uint8_t below[] = {32, 64, 128};
  const DifferenceSums d = PixelDifferences(above, row, below, 1);
  EXPECT_EQ(d[0], 92 + 84);
  EXPECT_EQ(d[1], 99 + 28);
  EXPECT_EQ(d[2], 98 + 36);
  EXPECT_EQ(d[3], 96 + 68);
}

TEST(DifferenceOrientation, StripesAndTies) {
  struct Case {
    DifferenceSums d;  // window sums D0..D3
    int base, den, q, code, coherence;
  } cases[] = {
      // Rows alternately dark and bright: no change along the rows. Base 105
      // wins, base 15 only ties, and the code 120 wraps to 0.
      {{0, 100, 100, 100}, 105, -158, 15, 0, 0},
      // Columns alternately dark and bright: base 45 stays, base 75 only ties.
      {{100, 100, 0, 100}, 45, -158, 15, 60, 0},
      // Diagonal stripes through (x+1, y+1): the first diagonal is flat.
      {{100, 0, 100, 141}, 45, -100, -15, 30, 0},
  };
  for (const Case& c : cases) {
    const OrientationEstimate e = DifferenceOrientation(WindowEnergies(c.d));
    EXPECT_EQ(e.base, c.base) << c.d[0] << " " << c.d[1] << " " << c.d[2] << " " << c.d[3];
    EXPECT_EQ(e.den, c.den);
    EXPECT_EQ(e.q, c.q);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(DirectionCoherence(e), c.coherence);
  }
}

TEST(DifferenceOrientation, EqualEnergiesHaveNoDirection) {
  for (int32_t v : {0, 1, 5000}) {
    const OrientationEstimate e = DifferenceOrientation({v, v, v, v});
    EXPECT_EQ(e.code, 127);
    EXPECT_EQ(DirectionCoherence(e), 255);
  }
}

TEST(DifferenceOrientation, InterpolatesBetweenSampledDirections) {
  // E(0) = E(30) = 0: halfway between codes 0 and 30, exactly the interval's
  // base 15, with lo = 0 and hence coherence 0.
  OrientationEstimate e = DifferenceOrientation({0, 0, 100, 100});
  EXPECT_EQ(e.base, 15);
  EXPECT_EQ(e.code, 15);
  EXPECT_EQ(DirectionCoherence(e), 0);
  // A weaker preference: e1..e4 = 40, 60, 100, 100 from base 15; den = -100,
  // q = (300 + 60 - 300 - 40) x 15 / -100 = -3. Coherence: lo = 40, hi = 100,
  // M = 12 x 60 / 30 = 24, so 255 x 16 / 124 = 32 (truncated).
  e = DifferenceOrientation({40, 60, 100, 100});
  EXPECT_EQ(e.q, -3);
  EXPECT_EQ(e.code, 12);
  EXPECT_EQ(DirectionCoherence(e), 32);
  // q truncates toward zero: 50 x 15 / -110 = -6.8 gives -6, not -7.
  e = DifferenceOrientation({40, 60, 100, 90});
  EXPECT_EQ(e.den, -110);
  EXPECT_EQ(e.q, -6);
  EXPECT_EQ(e.code, 9);
  EXPECT_EQ(DirectionCoherence(e), 47);
}

// Whatever the energies, the code is 0..119 or 127 and the coherence 0..255:
// later stages index tables with both.
TEST(DifferenceOrientation, RangesHoldForAnyEnergies) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> small(0, 40);
  std::uniform_int_distribution<int32_t> large(0, 2000000000);
  for (int i = 0; i < 200000; ++i) {
    auto& dist = i % 2 ? small : large;
    const OrientationEstimate e =
        DifferenceOrientation({dist(rng), dist(rng), dist(rng), dist(rng)});
    ASSERT_TRUE((e.code >= 0 && e.code < 120) || e.code == 127) << e.code;
    ASSERT_GE(e.q, -15);
    ASSERT_LE(e.q, 15);
    const int f = DirectionCoherence(e);
    ASSERT_GE(f, 0);
    ASSERT_LE(f, 255);
  }
}

// The estimator step by step in 64 bits: pair sums in the order 45, 75, 105,
// 15 with ties to the earlier, energies named around the circle from the
// interval's lower code, and a truncating division.
OrientationEstimate LiteralEstimate(const DifferenceSums& energy) {
  const auto at = [&](int code) { return int64_t{energy[(code % 120) / 30]}; };
  OrientationEstimate r;
  int64_t best = at(30) + at(60);
  for (int base : {75, 105, 15}) {
    const int64_t pair = at(base - 15) + at(base + 15);
    if (pair < best) {
      best = pair;
      r.base = base;
    }
  }
  const int a = r.base - 15;
  r.e1 = at(a);
  r.e2 = at(a + 30);
  r.e3 = at(a + 60);
  r.e4 = at(a + 90);
  r.largest = std::max({r.e1, r.e2, r.e3, r.e4});
  r.den = r.e1 + r.e2 + r.e3 + r.e4 - 4 * r.largest;
  if (r.den == 0) return r;
  r.q = int((3 * r.e3 + r.e2 - 3 * r.e4 - r.e1) * 15 / r.den);
  r.code = (r.base + r.q) % 120;
  return r;
}

// Every field of the estimate, and the energy spread, over energies with many ties and zeros, near
// the largest energies the 32-bit arithmetic takes, and up to the int32 limit.
TEST(DifferenceOrientation, MatchesLiteralEstimateOnRandomEnergies) {
  std::mt19937 rng(11);
  const int32_t narrow = 1 << 25;
  std::uniform_int_distribution<int32_t> kinds[] = {
      std::uniform_int_distribution<int32_t>(0, 2),
      std::uniform_int_distribution<int32_t>(0, 400),
      std::uniform_int_distribution<int32_t>(0, 320000),
      std::uniform_int_distribution<int32_t>(narrow - 3, narrow + 2),
      std::uniform_int_distribution<int32_t>(0, INT32_MAX),
  };
  std::uniform_int_distribution<int> kind(0, 4);
  for (int i = 0; i < 400000; ++i) {
    // One kind for all four energies, or a kind for each.
    const int shared = i % 2 ? kind(rng) : -1;
    DifferenceSums energy;
    for (int32_t& e : energy) e = kinds[shared >= 0 ? shared : kind(rng)](rng);
    const OrientationEstimate got = DifferenceOrientation(energy);
    const OrientationEstimate want = LiteralEstimate(energy);
    const auto fields = [](const OrientationEstimate& e) {
      return std::array<int64_t, 9>{e.code, e.base, e.q, e.e1, e.e2, e.e3, e.e4, e.den, e.largest};
    };
    ASSERT_EQ(fields(got), fields(want))
        << energy[0] << " " << energy[1] << " " << energy[2] << " " << energy[3];
    const int64_t mean = (int64_t{energy[0]} + energy[1] + energy[2] + energy[3]) / 4;
    int64_t deviation = 0;
    for (int32_t e : energy) deviation += std::abs(mean - e);
    const EnergySpread spread = SpreadOfEnergies(energy);
    ASSERT_EQ(spread.mean, mean);
    ASSERT_EQ(spread.deviation, deviation);
  }
}

// The diagonal scaling truncates on either side of the largest sum its 32-bit
// arithmetic takes.
TEST(WindowEnergies, DiagonalScalingAtThe32BitLimit) {
  const int32_t limit = INT32_MAX / 71;
  for (int32_t d : {0, 1, 99, 100, 141, 318750, limit - 1, limit, limit + 1, INT32_MAX}) {
    const DifferenceSums e = WindowEnergies({d, d, d, d});
    const auto want = int32_t(int64_t{71} * d / 100);
    EXPECT_EQ(e, (DifferenceSums{d, want, d, want})) << d;
  }
}

}  // namespace
}  // namespace zentrova
