#include <gtest/gtest.h>

#include "image/angle_units.h"

namespace {

using namespace zentrova;

// Units cannot be mixed: a difference needs two values of one unit, and an
// int is no angle until its unit is named.
template <class A, class B>
concept Comparable = requires(A a, B b) {
  Difference(a, b);
};
static_assert(Comparable<Degrees, Degrees> && Comparable<BinaryAngle, BinaryAngle> &&
              Comparable<DirectionCode, DirectionCode>);
static_assert(!Comparable<Degrees, BinaryAngle> && !Comparable<BinaryAngle, DirectionCode> &&
              !Comparable<int, int> && !Comparable<Degrees, int>);

// Each unit folds at half its turn (a code's turn is the half turn of a ridge).
TEST(AngleUnits, DifferencesFoldAtHalfTheirTurn) {
  struct Case {
    int a, b, difference;
  };
  const Case degrees[] = {{10, 350, 20}, {0, 180, 180}, {0, 181, 179}, {359, 0, 1}, {90, 240, 150}};
  const Case binary[] = {{0, 128, 128}, {0, 129, 127}, {255, 0, 1}, {10, 250, 16}, {3, 127, 124}};
  // A code of 127 stands for no direction and gives a negative difference.
  const Case codes[] = {{0, 60, 60}, {0, 61, 59}, {119, 0, 1}, {10, 100, 30}, {127, 3, -4}};
  for (const Case& c : degrees) {
    EXPECT_EQ(Difference(Degrees{c.a}, Degrees{c.b}), c.difference) << c.a << " " << c.b;
    EXPECT_EQ(Difference(Degrees{c.b}, Degrees{c.a}), c.difference) << c.a << " " << c.b;
  }
  for (const Case& c : binary) {
    EXPECT_EQ(Difference(BinaryAngle{c.a}, BinaryAngle{c.b}), c.difference) << c.a << " " << c.b;
    EXPECT_EQ(Difference(BinaryAngle{c.b}, BinaryAngle{c.a}), c.difference) << c.a << " " << c.b;
  }
  for (const Case& c : codes) {
    EXPECT_EQ(Difference(DirectionCode{c.a}, DirectionCode{c.b}), c.difference) << c.a;
    EXPECT_EQ(Difference(DirectionCode{c.b}, DirectionCode{c.a}), c.difference) << c.a;
  }
}

TEST(AngleUnits, DegreesTurnIntoBinaryAnglesByTruncation) {
  const int cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {45, 32}, {89, 63}, {90, 64}, {359, 255}};
  for (const auto& c : cases) EXPECT_EQ(ToBinary(Degrees{c[0]}).value, c[1]) << c[0];
}

}  // namespace
