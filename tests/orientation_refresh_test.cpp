/*
 * Checks three in-place image steps, ResmoothBinary, RefreshOrientation and SmoothByLevel, against
 * slow references that work one pixel at a time. The expected directions of the first two come
 * from one chain: WindowSumsAt adds up the differences in a clipped window, WindowEnergies turns
 * the sums into energies, and DifferenceOrientation turns those into a code. SmoothByLevel instead
 * takes its codes from the orientation image it is given. Because the steps overwrite their
 * arguments, the tests on random images copy the inputs first, and a reference of several passes
 * takes a new snapshot at the start of each one.
 */
#include <cmath>
#include <cstdint>

#include "enhance_test_support.h"
#include "extract/enhance/difference_orientation.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/enhance/refresh_orientation.h"
#include "extract/enhance/resmooth_binary.h"
#include "extract/enhance/smooth_by_level.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::Filled;
using zentrova_test::IsBackground;
using zentrova_test::OnePoint;
using zentrova_test::RandomImage;
using zentrova_test::RandomOrientation;

// With half = 12 a window is 25 pixels wide and centres run from 1 to size - 2, so at 40x36 the
// window is whole for x in 13..26 and y in 13..22. In the other two sizes each window is cut on at
// least one side.
constexpr std::pair<int, int> kSizes[] = {{40, 36}, {13, 13}, {5, 30}};

// The difference sums of the clipped window at (x, y), summed afresh.
DifferenceSums WindowSumsAt(const RowImage& image, int x, int y, int half) {
  DifferenceSums sums{};
  // The limits leave out the outermost rows and columns as centres, because PixelDifferences needs
  // the rows cy - 1 and cy + 1. At (0, 0) of a 40x36 image with half 12, both loops run over
  // 1..12, which gives 144 centres.
  for (int cy = std::max(1, y - half); cy <= std::min(image.height() - 2, y + half); ++cy) {
    for (int cx = std::max(1, x - half); cx <= std::min(image.width() - 2, x + half); ++cx) {
      const DifferenceSums d =
          PixelDifferences(image.Row(cy - 1), image.Row(cy), image.Row(cy + 1), cx);
      for (int t = 0; t < kDifferenceTerms; ++t) sums[t] += d[t];
    }
  }
  return sums;
}

// Starts afresh at each pixel, so nothing can carry over from a neighbouring window as it could
// with running sums.
OrientationEstimate EstimateAt(const RowImage& image, int x, int y, int half) {
  return DifferenceOrientation(WindowEnergies(WindowSumsAt(image, x, y, half)));
}

RowImage RandomBinary(int width, int height, uint32_t seed) {
  RowImage image = RandomImage(width, height, seed, 0, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) *= 255;
  return image;
}

TEST(ResmoothBinary, EachPassReadsTheImageAsItWasAtItsStart) {
  for (auto [width, height] : kSizes) {
    RowImage image = RandomBinary(width, height, 51);
    const RowImage orientation = RandomOrientation(width, height, 52);
    RowImage expected = Copy(image);
    for (int pass = 0; pass < 2; ++pass) {
      // Both the window sums and the mean must read this snapshot. Reading `expected` instead
      // would mix in pixels already smoothed in the same pass, and the result would depend on the
      // scan order.
      const RowImage before = Copy(expected);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // A background pixel is not written, but it still counts in the windows and means of its
          // neighbours.
          if (IsBackground(orientation, x, y)) continue;
          expected.At(x, y) = OrientedMean(before, x, y, EstimateAt(before, x, y, 12).code);
        }
      }
    }
    ResmoothBinary(image, orientation, {.half = 12, .passes = 2}, zentrova_test::StageWorkspace());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(image.At(x, y), expected.At(x, y))
            << width << "x" << height << " at " << x << "," << y;
  }
}

TEST(ResmoothBinary, StripesOfWidthOneKeepTheirDirection) {
  // Rows (or columns) alternately black and white give code 0 (or 60): the
  // mean along the stripe leaves every pixel, border ones included, as it was.
  for (bool horizontal : {true, false}) {
    RowImage image = Filled(0, 30, 34);
    for (int y = 0; y < 34; ++y)
      for (int x = 0; x < 30; ++x) image.At(x, y) = ((horizontal ? y : x) % 2) * 255;
    const RowImage before = Copy(image);
    // The orientation image is all 0, so no pixel is background and each stored code is 0. For
    // vertical stripes that code is wrong: a mean along the row would mix black and white into
    // grey. The case therefore passes only if the direction is estimated from the image itself.
    ResmoothBinary(image, Filled(0, 30, 34), {.half = 12, .passes = 2},
                   zentrova_test::StageWorkspace());
    for (int y = 0; y < 34; ++y)
      for (int x = 0; x < 30; ++x) ASSERT_EQ(image.At(x, y), before.At(x, y)) << horizontal;
  }
}

TEST(SmoothingLevel, GradesCoherence) {
  // Between the bounds the levels follow (f - 20) * 4 / 10 rounded to the nearest: 23 gives 1.2
  // and level 1, 24 gives 1.6 and level 2. The ranges cover 0..255 without a gap.
  const struct {
    int first, last, level;
  } ranges[] = {{0, 21, 0}, {22, 23, 1}, {24, 26, 2}, {27, 28, 3}, {29, 255, 4}};
  for (const auto& r : ranges)
    for (int f = r.first; f <= r.last; ++f)
      EXPECT_EQ(SmoothingLevel(f, 30, 20, 0, 4), r.level) << f;
  EXPECT_EQ(SmoothingLevel(255, 20, 20, 0, 4), 0);  // no step between the bounds: no grading
}

// With the driver's grading, with one that reaches the largest level, and with
// one whose levels fall as the coherence grows (upper = lower + 1 and a
// negative span: level 1 up to f = 20, then 0).
TEST(RefreshOrientation, CodesFlatMarksAndLevelsFromTheWindowSums) {
  const struct {
    int upper, lower, base, span;
  } gradings[] = {{30, 20, 0, 4}, {25, 20, 6, 9}, {60, 10, 2, 3}, {21, 20, 0, -1}};
  for (const auto& g : gradings) {
    for (auto [width, height] : kSizes) {
      // Rings around an off-centre point: windows of every direction, flat ones
      // where the rings curve sharply, and every smoothing level.
      RowImage gray = Filled(0, width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          gray.At(x, y) =
              uint8_t(120 + 60 * std::sin(std::hypot(x - 0.3 * width, y - 0.7 * height) / 1.5));
      RowImage orientation = RandomOrientation(width, height, 62, 4);
      RowImage density = RandomImage(width, height, 63);
      RowImage flat = RandomImage(width, height, 64, 0, 1);
      const RowImage orientation_before = Copy(orientation);
      const RowImage density_before = Copy(density);
      const RowImage flat_before = Copy(flat);
      // The point lies outside the image, yet its neighbourhood of radius 16 reaches in. On row
      // height / 2, column 5 is at distance 15 and gets level 0, while column 6 is at 16 and is
      // graded.
      const SingularList singular = OnePoint(-10, height / 2);
      RefreshOrientation(
          gray, density, orientation, singular,
          {.half = 12, .upper = g.upper, .lower = g.lower, .base = g.base, .span = g.span}, flat,
          zentrova_test::StageWorkspace());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const DifferenceSums energy = WindowEnergies(WindowSumsAt(gray, x, y, 12));
          const OrientationEstimate estimate = DifferenceOrientation(energy);
          const bool background = IsBackground(orientation_before, x, y);
          // Background pixels get a new code too; their background bit must survive the write.
          ASSERT_EQ(orientation.At(x, y),
                    (orientation_before.At(x, y) & kBackgroundBit) | estimate.code);

          // A window is flat when the mean absolute deviation of its energies is below 3/25 of
          // their mean. Energies 100, 100, 100, 120 have mean 105 and deviation 30 / 4 = 7, and
          // 175 < 315 marks them flat; with 140 as the last, 25 * 15 = 375 is not below 330. The
          // sums use 64 bits because four 32-bit energies can exceed 32.
          const int64_t mean = (int64_t{energy[0]} + energy[1] + energy[2] + energy[3]) / 4;
          int64_t deviation = 0;
          for (int32_t e : energy) deviation += std::abs(mean - e);
          const int flat_here = 25 * (deviation / 4) < 3 * mean;
          // A mark is added and never removed: a pixel that was 1 before stays 1 even where its
          // window is not flat.
          ASSERT_EQ(flat.At(x, y), flat_before.At(x, y) | flat_here) << x << "," << y;

          const int dx = x + 10, dy = y - height / 2;
          const bool near = dx * dx + dy * dy < 256;
          const int level = background || near ? 0
                                               : SmoothingLevel(DirectionCoherence(estimate),
                                                                g.upper, g.lower, g.base, g.span);
          // The level replaces the lowest three bits, and the upper five keep what they held.
          ASSERT_EQ(density.At(x, y), (density_before.At(x, y) & ~7) | level) << x << "," << y;
        }
      }
    }
  }
}

TEST(RefreshOrientation, UniformAreaIsNotFlatAndSmoothedFullyAwayFromSingularPoints) {
  // All energies 0: code 127 and coherence 255 (level 4), and 0 is not below
  // 3/25 of 0. A pixel at distance 15 from the point keeps level 0, at 16 not.
  RowImage orientation = Filled(0, 100, 100);
  orientation.At(20, 20) = kBackgroundBit | 5;
  RowImage density = Filled(0xF8, 100, 100);
  RowImage flat = Filled(0, 100, 100);
  RefreshOrientation(Filled(90, 100, 100), density, orientation, OnePoint(50, 50),
                     {.half = 12, .upper = 30, .lower = 20, .base = 0, .span = 4}, flat,
                     zentrova_test::StageWorkspace());
  EXPECT_EQ(orientation.At(0, 0), kNoDirection);
  EXPECT_EQ(orientation.At(20, 20), kBackgroundBit | kNoDirection);
  EXPECT_EQ(flat.At(0, 0), 0);
  // Squared distances from (50, 50), compared with 256: (59, 62) gives 81 + 144 = 225 and is near,
  // (60, 63) gives 100 + 169 = 269 and is not. (20, 20) is far from the point but is background,
  // hence level 0.
  const struct {
    int x, y, level;
  } cases[] = {{65, 50, 0}, {66, 50, 4}, {59, 62, 0}, {60, 63, 4},
               {50, 50, 0}, {20, 20, 0}, {0, 0, 4}};
  for (const auto& c : cases) EXPECT_EQ(density.At(c.x, c.y), 0xF8 | c.level) << c.x << "," << c.y;
  // A grading whose last step lies at coherence 255 itself: level 1 below
  // it, 2 there.
  ASSERT_EQ(SmoothingLevel(254, 255, 254, 0, 1), 1);
  RowImage graded = Filled(0xF8, 100, 100);
  // The first grading gives level 4 to both 254 and 255, so it could not reveal a coherence that
  // stops one short of the top. This one can.
  RefreshOrientation(Filled(90, 100, 100), graded, orientation, OnePoint(50, 50),
                     {.half = 12, .upper = 255, .lower = 254, .base = 0, .span = 1}, flat,
                     zentrova_test::StageWorkspace());
  EXPECT_EQ(graded.At(0, 0), 0xF8 | 2);
}

TEST(SmoothByLevel, LevelsCountDownOnePassAtATime) {
  for (auto [width, height] : kSizes) {
    RowImage gray = RandomImage(width, height, 71);
    RowImage density = RandomImage(width, height, 72);
    // Bands of eight rows: levels 0..4, none, at most 1, 0..4; so that later
    // passes have runs of rows with nothing to do.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int band = (y / 8) % 4;
        // No level exceeds 4, so the four passes of the reference below bring each foreground
        // level down to 0.
        const int level = band == 1 ? 0 : band == 2 ? density.At(x, y) % 2 : density.At(x, y) % 5;
        density.At(x, y) = uint8_t((density.At(x, y) & ~7) | level);
      }
    }
    const RowImage orientation = RandomOrientation(width, height, 73);
    RowImage expected_gray = Copy(gray);
    RowImage expected_density = Copy(density);
    for (int pass = 0; pass < 4; ++pass) {
      const RowImage before = Copy(expected_gray);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          if (IsBackground(orientation, x, y) || (expected_density.At(x, y) & 7) == 0) continue;
          // The code stays the same in all passes, unlike in ResmoothBinary, where the direction
          // is estimated anew from each snapshot. A pixel of level 3 is written in passes 0, 1 and
          // 2 and then left alone.
          expected_gray.At(x, y) = OrientedMean(before, x, y, orientation.At(x, y) & kCodeMask);
          // The level is at least 1 here, so the decrement cannot borrow from the upper five bits.
          // Background pixels keep their level.
          --expected_density.At(x, y);
        }
      }
    }
    SmoothByLevel(density, orientation, gray, zentrova_test::StageWorkspace());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(gray.At(x, y), expected_gray.At(x, y)) << x << "," << y;
        ASSERT_EQ(density.At(x, y), expected_density.At(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
