#include "extract/enhance/difference_orientation.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zentrova
