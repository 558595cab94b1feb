#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "image/arc_tangent.h"
#include "image/integer_math.h"
#include "image/row_image.h"

namespace zentrova {
namespace {

TEST(FixedTrig, KnownValues) {
  EXPECT_EQ(FixedTrig(30, kSine), 512);
  EXPECT_EQ(FixedTrig(90, kCosine), 0);
  EXPECT_EQ(FixedTrig(180, kCosine), -1024);
  EXPECT_EQ(FixedTrig(-90, kSine), -1024);
  EXPECT_EQ(FixedTrig(87, kSine), 1023);
  EXPECT_EQ(FixedTrig(89, kSine), 1024);
  // Outside -360..359 the angle is taken modulo 360.
  EXPECT_EQ(FixedTrig(390, kSine), 512);
  EXPECT_EQ(FixedTrig(-450, kSine), -1024);
  EXPECT_EQ(FixedTrig(INT32_MIN, kCosine), FixedTrig(INT32_MIN % 360 + 360, kCosine));
}

// Every angle of the domain agrees with the rounded real sine and cosine, so
// a wrong table entry or quadrant shows up here.
TEST(FixedTrig, MatchesRoundedTrigonometryOverTheDomain) {
  for (int angle = -360; angle < 360; ++angle) {
    const double r = angle * M_PI / 180.0;
    EXPECT_EQ(FixedTrig(angle, kSine), std::lround(1024 * std::sin(r))) << angle;
    EXPECT_EQ(FixedTrig(angle, kCosine), std::lround(1024 * std::cos(r))) << angle;
  }
}

TEST(PointDirection, Quadrants) {
  struct Case {
    int x2, y2, expected;
  } cases[] = {{20, 10, 0}, {10, 0, 90},  {0, 10, 180},  {10, 20, 270}, {20, 0, 45},
               {0, 0, 135}, {0, 20, 225}, {20, 20, 315}, {10, 10, 270}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointDirection(10, 10, c.y2, c.x2), c.expected) << c.x2 << "," << c.y2;
  }
}

TEST(PointDirection, LongVectorsAreHalvedIntoTheTable) {
  // (200, 100) halves three times to (25, 12): table [12][25] = 26.
  EXPECT_EQ(PointDirection(0, 0, 100, 200), 334);
  EXPECT_EQ(PointDirection(0, 0, -100, 200), 26);
  EXPECT_EQ(PointDirection(0, 0, 0, -30000), 180);
  EXPECT_EQ(PointDirection(-32768, -32768, 32767, 32767), 315);
}

// The matcher's form of the direction equals the halving walk's, turned
// into a binary angle: every difference up to 700 on both axes (every
// number of halvings the pair tables need, and each one's boundaries at 49,
// 99, 199, 399), and the extremes of int coordinates.
TEST(PointDirection, BinaryFormEqualsTheWalk) {
  auto walk = [](int64_t dx, int64_t dy) {
    return ToBinary(Degrees{PointDirection(0, 0, static_cast<int>(dy), static_cast<int>(dx))})
        .value;
  };
  for (int dy = -700; dy <= 700; ++dy)
    for (int dx = -700; dx <= 700; ++dx)
      ASSERT_EQ(BinaryPointDirection(dx, dy), walk(dx, dy)) << dx << "," << dy;
  const int64_t far[] = {INT32_MIN,     INT32_MIN + 1, -65536,   -50 * 1024,
                         50 * 1024 - 1, 65535,         INT32_MAX};
  for (int64_t dy : far)
    for (int64_t dx : far) {
      EXPECT_EQ(BinaryPointDirection(dx, dy), walk(dx, dy)) << dx << "," << dy;
      EXPECT_EQ(BinaryPointDirection(dx, 3), walk(dx, 3)) << dx;
      EXPECT_EQ(BinaryPointDirection(-7, dy), walk(-7, dy)) << dy;
    }
  // The widest differences of int coordinates.
  EXPECT_EQ(BinaryPointDirection(int64_t{INT32_MAX} - INT32_MIN, int64_t{INT32_MIN} - INT32_MAX),
            ToBinary(Degrees{PointDirection(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX)}).value);
}

TEST(IntSqrt, FloorWithinTheRangeAndCapOutside) {
  for (int n = 0; n <= 262143; ++n) {
    ASSERT_EQ(IntSqrt(n), static_cast<int>(std::floor(std::sqrt(double(n))))) << n;
  }
  EXPECT_EQ(IntSqrt(262144), 512);
  EXPECT_EQ(IntSqrt(-1), 512);
}

// The crowd test compares squared distances instead of roots: IntSqrt(n) < 15
// exactly when 0 <= n < 225, over the whole range and beyond the cap.
TEST(IntSqrt, BelowFifteenExactlyWhenTheSquareIsBelow225) {
  for (int64_t n = -2; n <= 300000; ++n) ASSERT_EQ(IntSqrt(n) < 15, n >= 0 && n < 225) << n;
}

TEST(FloorSqrt, ExactForLargeValues) {
  EXPECT_EQ(FloorSqrt(0), 0);
  EXPECT_EQ(FloorSqrt(262144), 512);
  EXPECT_EQ(FloorSqrt(int64_t{65535} * 65535 * 2), 92680);
  EXPECT_EQ(FloorSqrt(int64_t{1} << 62), int64_t{1} << 31);
  EXPECT_EQ(FloorSqrt(-4), 0);
}

TEST(RowImage, AllocationCopyLoadStore) {
  auto a = NewZeroRowImage(5, 3);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width(), 5);
  EXPECT_EQ(a->At(4, 2), 0);
  uint8_t flat[15];
  for (int i = 0; i < 15; ++i) flat[i] = uint8_t(i);
  LoadRowImage(*a, flat);
  EXPECT_EQ(a->At(1, 2), 11);
  EXPECT_EQ(a->Row(1)[0], 5);
  auto b = NewRowImage(5, 3);
  ASSERT_TRUE(b);
  CopyRowImage(*b, *a);
  uint8_t out[15] = {};
  StoreRowImage(out, *b);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(out[i], i);
  FreeRowImage(*b);
  EXPECT_TRUE(b->empty());
  EXPECT_FALSE(NewRowImage(0, 3));
}

// Images made together are separate images of one size; each keeps the
// shared allocation alive (the sanitizer build would see a freed block).
TEST(RowImage, ImagesMadeTogetherAreSeparateAndOutliveEachOther) {
  RowImage a, b, c;
  RowImage* const images[] = {&a, &b, &c};
  ASSERT_TRUE(NewRowImages(images, 7, 4));
  FillRowImage(a, 1);
  FillRowImage(b, 2);
  FillRowImage(c, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(a.At(x, y), 1);
      EXPECT_EQ(b.At(x, y), 2);
      EXPECT_EQ(c.At(x, y), 3);
    }
  EXPECT_EQ(b.Row(3) + 7, b.data() + 28);
  a = RowImage();
  RowImage moved = std::move(c);
  FillRowImage(b, 5);
  EXPECT_EQ(moved.At(6, 3), 3);
  EXPECT_EQ(b.At(6, 3), 5);

  RowImage d = std::move(*NewRowImage(2, 2));
  RowImage* const bad[] = {&d};
  EXPECT_FALSE(NewRowImages(bad, 0, 3));
  EXPECT_TRUE(d.empty());
}

}  // namespace
}  // namespace zentrova
