/*
 * Checks the passes that turn gray images into black and white or into a map of ridge-edge
 * density. On random images every output pixel is compared with the same rule worked out directly
 * through ClippedMean or ReferenceDensity, while drawn images pin down single limits and border
 * cases. RidgeDensityMap and BinarizeByDensity write over the image they read, so the random tests
 * copy it first and take each expected value from the copy. The arithmetic helpers
 * DensityDirectionFactor and EdgeShareMultiplier are checked over whole ranges of arguments.
 */
#include <cstdint>

#include "enhance_test_support.h"
#include "extract/enhance/binarize_by_density.h"
#include "extract/enhance/binarize_local_mean.h"
#include "extract/enhance/ridge_density_map.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::ClippedMean;
using zentrova_test::Copy;
using zentrova_test::Filled;
using zentrova_test::IsBackground;
using zentrova_test::RandomImage;
using zentrova_test::RandomOrientation;

// Sizes both larger and smaller than the windows.
constexpr std::pair<int, int> kSizes[] = {{45, 38}, {9, 12}, {1, 40}};

// The factors are percentages, as ReferenceDensity divides by 100 after multiplying. Only codes 0
// to 30 are listed; the others follow by mirroring about 30 and repeating after 60, so code 105
// has the factor of 45, which is that of 15, namely 89. A pixel without direction keeps its full
// density.
TEST(DensityDirectionFactor, ListedValuesAndSymmetries) {
  const int first[31] = {100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89,
                         88,  87,  86,  85, 84, 83, 82, 81, 80, 79, 79, 79, 78, 78, 78};
  for (int c = 0; c <= 30; ++c) EXPECT_EQ(DensityDirectionFactor(c), first[c]) << c;
  for (int c = 0; c <= 60; ++c)
    EXPECT_EQ(DensityDirectionFactor(60 - c), DensityDirectionFactor(c));
  for (int c = 0; c < 60; ++c) EXPECT_EQ(DensityDirectionFactor(c + 60), DensityDirectionFactor(c));
  EXPECT_EQ(DensityDirectionFactor(kNoDirection), 100);
}

TEST(BinarizeLocalMean, ThresholdHalfwayBetweenTwoClippedMeans) {
  for (auto [width, height] : kSizes) {
    const RowImage source = RandomImage(width, height, 21);
    const RowImage orientation = RandomOrientation(width, height, 22);
    // The target starts at 1, which is neither of the two expected values, so a pixel the pass
    // left out would fail the comparison.
    RowImage target = Filled(1, width, height);
    BinarizeLocalMean(target, source, orientation, {.small_radius = 3, .large_radius = 7},
                      zentrova_test::StageWorkspace());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The halving rounds down: means of 40 and 43 give the threshold 41, and a pixel of 41 is
        // already white.
        const int threshold = (ClippedMean(source, x, y, 3) + ClippedMean(source, x, y, 7)) / 2;
        // Background becomes white whatever its gray value, unlike in BinarizeByDensity, where it
        // keeps that value.
        const int expected =
            IsBackground(orientation, x, y) || source.At(x, y) >= threshold ? 255 : 0;
        ASSERT_EQ(target.At(x, y), expected) << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
}

TEST(BinarizeLocalMean, EqualToThresholdIsWhiteAndCornerWindowsAreClipped) {
  const RowImage orientation = Filled(0, 30, 30);
  RowImage target = Filled(1, 30, 30);
  // A uniform image: every pixel equals its threshold.
  BinarizeLocalMean(target, Filled(40, 30, 30), orientation, {.small_radius = 3, .large_radius = 7},
                    zentrova_test::StageWorkspace());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(target.At(x, y), 255);
  // The corner's windows hold 16 and 64 pixels: m7 = (35 + 15 x 40) / 16 = 39
  // and m15 = (35 + 63 x 40) / 64 = 39, so 35 is black (full-size divisors
  // would put the threshold near 11).
  RowImage source = Filled(40, 30, 30);
  source.At(0, 0) = 35;
  BinarizeLocalMean(target, source, orientation, {.small_radius = 3, .large_radius = 7},
                    zentrova_test::StageWorkspace());
  EXPECT_EQ(target.At(0, 0), 0);
}

// The density rule summed afresh for every pixel.
// Every share a window of up to the limit can give, against the division.
TEST(EdgeShareMultiplier, ExactForEveryCount) {
  for (int64_t counted = 1; counted <= kEdgeShareLimit; ++counted) {
    const uint64_t multiplier = EdgeShareMultiplier(counted);
    // The product is largest when edges equals counted, so this one bound shows that each product
    // in the loop below fits in 32 bits.
    ASSERT_LT(uint64_t(counted) * multiplier, uint64_t{1} << 32) << counted;
    for (int64_t edges = 0; edges <= counted; ++edges)
      ASSERT_EQ((uint64_t(edges) * multiplier) >> kEdgeShareShift, uint64_t(255 * edges / counted))
          << edges << " of " << counted;
  }
}

// Gives the share of edge pixels among the foreground pixels of the window, scaled to 0..255 and
// then reduced by the direction factor at (x, y). With 50 edges among 100 counted pixels the share
// is 12750 / 100 = 127, and a factor of 78 makes it 9906 / 100 = 99. The binary image must be the
// one from before the pass and hold only 0 and 255.
int ReferenceDensity(const RowImage& binary, const RowImage& orientation, int x, int y, int r) {
  int counted = 0;
  int edges = 0;
  // Centres stay one pixel inside the image so that the 3 x 3 block around them needs no clipping.
  // An image one pixel wide therefore has no centre at all and yields 0.
  for (int cy = std::max(1, y - r); cy <= std::min(binary.height() - 2, y + r); ++cy) {
    for (int cx = std::max(1, x - r); cx <= std::min(binary.width() - 2, x + r); ++cx) {
      if (IsBackground(orientation, cx, cy)) continue;
      ++counted;
      int block = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) block += binary.At(cx + dx, cy + dy);
      // A block sums to 255 times its number of white pixels: 0 when all black, 2295 when all
      // white, 255 to 2040 when mixed. The limits admit just the mixed sums, so a pixel is an edge
      // when its block holds both colours.
      edges += block >= 9 && block <= 2286;
    }
  }
  // Guards the division below for windows that hold nothing but background or border pixels.
  if (counted == 0) return 0;
  return DensityDirectionFactor(orientation.At(x, y) & kCodeMask) *
         ((edges * 255 / counted) & 255) / 100;
}

TEST(RidgeDensityMap, ShareOfEdgePixelsFromTheImageBeforeThePass) {
  for (auto [width, height] : kSizes) {
    RowImage binary = RandomImage(width, height, 31, 0, 1);
    // Spreads the drawn 0 and 1 to 0 and 255, the levels for which the block limits separate mixed
    // blocks from uniform ones.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) binary.At(x, y) *= 255;
    const RowImage orientation = RandomOrientation(width, height, 32, 3);
    const RowImage before = Copy(binary);
    RidgeDensityMap(binary, orientation, {.half_window = 16}, zentrova_test::StageWorkspace());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Background keeps its old black or white value instead of becoming 0, so the finished map
        // has to be read together with the orientation image.
        const int expected = IsBackground(orientation, x, y)
                                 ? before.At(x, y)
                                 : ReferenceDensity(before, orientation, x, y, 16);
        ASSERT_EQ(binary.At(x, y), expected) << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
}

TEST(RidgeDensityMap, OutermostRowsAndColumnsAreNeverCounted) {
  // Foreground only along the image border, over a checkerboard where every
  // block is a ridge edge: no window holds a counted pixel, so every border
  // pixel gets density 0 while the background keeps its value.
  RowImage binary = Filled(255, 40, 30);
  RowImage orientation = Filled(kBackgroundBit, 40, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      binary.At(x, y) = (x + y) % 2 ? 255 : 0;
      if (x == 0 || y == 0 || x == 39 || y == 29) orientation.At(x, y) = 0;
    }
  }
  const RowImage before = Copy(binary);
  RidgeDensityMap(binary, orientation, {.half_window = 16}, zentrova_test::StageWorkspace());
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int expected = IsBackground(orientation, x, y) ? before.At(x, y) : 0;
      ASSERT_EQ(binary.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST(BinarizeByDensity, DensityChoosesTheWindow) {
  // Around a pixel of 100: 200 up to 3 pixels away, 0 at 4..5, 255 at 6..7.
  // The 7 x 7 mean is 197 (pixel black), the 11 x 11 mean 80 (white), the
  // 15 x 15 mean 161 (black).
  constexpr int kSize = 41, kC = 20;
  RowImage gray = Filled(255, kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int ring = std::max(std::abs(x - kC), std::abs(y - kC));
      gray.At(x, y) = ring == 0 ? 100 : ring <= 3 ? 200 : ring <= 5 ? 0 : 255;
    }
  }
  const RowImage orientation = Filled(0, kSize, kSize);
  // Both limits are inclusive: 130 still takes the 7 x 7 window and 115 the 11 x 11 one, while 129
  // and 114 drop to the next larger window. Only the middle window gives white, so a limit moved
  // by one would change a result.
  const struct {
    uint8_t density;
    uint8_t value;
  } cases[] = {{255, 0}, {130, 0}, {129, 255}, {115, 255}, {114, 0}, {0, 0}};
  for (const auto& c : cases) {
    RowImage image = Copy(gray);
    BinarizeByDensity(
        image, Filled(c.density, kSize, kSize), orientation,
        {.upper = 130, .lower = 115, .small_radius = 3, .middle_radius = 5, .large_radius = 7},
        zentrova_test::StageWorkspace());
    EXPECT_EQ(image.At(kC, kC), c.value) << "density " << int(c.density);
  }
}

TEST(BinarizeByDensity, EveryMeanComesFromTheImageBeforeThePass) {
  for (auto [width, height] : kSizes) {
    RowImage gray = RandomImage(width, height, 41);
    // Densities between 100 and 140 lie on both sides of 115 and 130, so neighbouring pixels can
    // need different windows.
    const RowImage density = RandomImage(width, height, 42, 100, 140);
    const RowImage orientation = RandomOrientation(width, height, 43);
    const RowImage before = Copy(gray);
    BinarizeByDensity(
        gray, density, orientation,
        {.upper = 130, .lower = 115, .small_radius = 3, .middle_radius = 5, .large_radius = 7},
        zentrova_test::StageWorkspace());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int d = density.At(x, y);
        // The mean must come from the copy: pixels already turned to 0 or 255 would shift the
        // means of those handled after them.
        const int mean = ClippedMean(before, x, y, d >= 130 ? 3 : d >= 115 ? 5 : 7);
        // The comparison is strict, so a foreground pixel equal to its mean becomes white.
        const int expected = IsBackground(orientation, x, y) ? before.At(x, y)
                             : before.At(x, y) < mean        ? 0
                                                             : 255;
        ASSERT_EQ(gray.At(x, y), expected) << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
