// The window-mean stages against plain reference computations: every window
// summed from a table of rectangle totals, every mean and share divided the
// obvious way. Images cover the extremes (all 0, all 255, checkerboards and
// stripes of 0 and 255), random gray and random 0/255 pictures, at the full
// size and at small odd sizes where the window clips on several sides at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "enhance_test_support.h"
#include "extract/enhance/binarize_by_density.h"
#include "extract/enhance/binarize_local_mean.h"
#include "extract/enhance/ridge_density_map.h"
#include "extract/frontend/mark_saturated_border.h"
#include "extract/frontend/near_listed_point.h"
#include "extract/frontend/normalize_contrast.h"
#include "extract/frontend/segment_by_coherence.h"
#include "image/neighbourhood_filters.h"
#include "rectangle_sums.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::RandomOrientation;
using zentrova_test::RectangleSums;

// ForEachCase walks kPictures, not the enum, so a new picture has to be added to both, and to the
// switch in Draw, which has no default and would leave its pixels as Filled made them. Failure
// labels print the enumerator's number: picture 3 is the stripes.
enum class Picture { kBlack, kWhite, kChecker, kStripes, kRandomGray, kRandomBinary };
constexpr Picture kPictures[] = {Picture::kBlack,   Picture::kWhite,      Picture::kChecker,
                                 Picture::kStripes, Picture::kRandomGray, Picture::kRandomBinary};

// The generator is made afresh from the seed on each call, so a failing random picture can be
// drawn again from its seed and size alone. The seed makes no difference to the four fixed
// patterns.
RowImage Draw(Picture picture, int width, int height, uint32_t seed) {
  RowImage image = zentrova_test::Filled(0, width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t& pixel = image.At(x, y);
      switch (picture) {
        case Picture::kBlack:
          pixel = 0;
          break;
        case Picture::kWhite:
          pixel = 255;
          break;
        case Picture::kChecker:
          pixel = (x + y) % 2 ? 255 : 0;
          break;
        case Picture::kStripes:
          // Vertical bands three pixels wide: columns 0 to 2 are 0, columns 3 to 5 are 255, and so
          // on.
          pixel = (x / 3) % 2 ? 255 : 0;
          break;
        case Picture::kRandomGray:
          pixel = uint8_t(random());
          break;
        case Picture::kRandomBinary:
          pixel = random() % 2 ? 255 : 0;
          break;
      }
    }
  }
  return image;
}

struct Size {
  int width, height;
};
// 1x1 clips a window on four sides, 3x70 and 70x3 clip it on opposite sides, and 81x67 is exactly
// as wide as a window of radius 40, which fits its columns only when centred on column 40.
constexpr Size kSizes[] = {
    {kImageWidth, kImageHeight}, {1, 1}, {3, 70}, {70, 3}, {37, 23}, {81, 67}};

// Every picture at every size, with a random orientation image (about one
// pixel in four background).
void ForEachCase(
    const std::function<void(const RowImage&, const RowImage&, const std::string&)>& check) {
  // Each case uses up two seeds, 7 and 8 for the first, so adding a size or picture anywhere but
  // at the end changes the random content of the cases after it.
  uint32_t seed = 7;
  for (const Size& size : kSizes) {
    for (Picture picture : kPictures) {
      const RowImage image = Draw(picture, size.width, size.height, seed++);
      const RowImage orientation = RandomOrientation(size.width, size.height, seed++, 4);
      check(image, orientation,
            std::to_string(size.width) + "x" + std::to_string(size.height) + " picture " +
                std::to_string(int(picture)));
    }
  }
}

// Looks at the flag bit alone; whatever direction code the pixel also carries makes no difference.
bool Background(const RowImage& orientation, int x, int y) {
  return (orientation.At(x, y) & kBackgroundBit) != 0;
}

TEST(WindowMeanReference, BoxMeanAndMean3x3) {
  ForEachCase([](const RowImage& image, const RowImage&, const std::string& label) {
    const RectangleSums totals = RectangleSums::Of(image);
    for (int radius : {1, 2, 4, 7, 16, 32}) {
      RowImage out = Copy(image);
      // Mean3x3 takes no radius and is held to the same reference as a box of radius 1. Both
      // stages overwrite their input, so they work on a copy while the totals come from the
      // untouched image.
      if (radius == 1) {
        Mean3x3(out, zentrova_test::StageWorkspace());
      } else {
        BoxMean(out, radius, zentrova_test::StageWorkspace());
      }
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          ASSERT_EQ(out.At(x, y), totals.Mean(x, y, radius))
              << label << " radius " << radius << " at " << x << "," << y;
    }
  });
}

// Windows of more than 2^31 / 255 pixels take 64-bit totals; a window over
// the whole of such an image gives every pixel the image's mean.
TEST(WindowMeanReference, BoxMeanOfWindowsBeyond32BitSums) {
  // 4200 x 2050 is 8610000 pixels, just past the 2^31 / 255 = 8421504 that a signed 32-bit total
  // could hold if each pixel were 255.
  const int width = 4200, height = 2050;
  RowImage image = Draw(Picture::kRandomGray, width, height, 3);
  int64_t total = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) total += image.At(x, y);
  // A radius of 4200 reaches each row and column from any pixel, so each window clips to the whole
  // image. The total has to be summed before this call, which overwrites the image.
  BoxMean(image, width, zentrova_test::StageWorkspace());
  const uint8_t mean = uint8_t(total / (int64_t{width} * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(image.At(x, y), mean) << x << "," << y;
}

TEST(WindowMeanReference, BinarizeLocalMean) {
  ForEachCase([](const RowImage& image, const RowImage& orientation, const std::string& label) {
    const RectangleSums totals = RectangleSums::Of(image);
    // Windows of up to 15 x 15 pixels take 16-bit sums; 17 x 17 do not.
    for (const std::array<int, 2>& radii : {std::array{3, 7}, std::array{8, 2}}) {
      // The result can only be 0 or 255, so a pixel the stage fails to write still shows 77 and
      // fails the comparison.
      RowImage target = zentrova_test::Filled(77, image.width(), image.height());
      BinarizeLocalMean(target, image, orientation,
                        {.small_radius = radii[0], .large_radius = radii[1]},
                        zentrova_test::StageWorkspace());
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // Both means are already truncated before they are averaged, and the average truncates
          // again: means of 10 and 13 give 23 / 2 = 11, so a pixel of 11 becomes 255 and one of 10
          // becomes 0. Rounding once at the end could differ by one.
          const int64_t threshold = (totals.Mean(x, y, radii[0]) + totals.Mean(x, y, radii[1])) / 2;
          // A pixel equal to the threshold turns 255, so even the all-0 picture comes out white.
          const int expected =
              Background(orientation, x, y) || image.At(x, y) >= threshold ? 255 : 0;
          ASSERT_EQ(target.At(x, y), expected)
              << label << " radii " << radii[0] << "," << radii[1] << " at " << x << "," << y;
        }
      }
    }
  });
}

TEST(WindowMeanReference, BinarizeByDensity) {
  ForEachCase([](const RowImage& image, const RowImage& orientation, const std::string& label) {
    const RectangleSums totals = RectangleSums::Of(image);
    // Densities around both limits, so every window is chosen.
    RowImage density = Copy(image);
    // The densities run from 100 to 144, which gives each radius 15 of the 45 values: 100 to 114
    // the large one, 115 to 129 the middle one, 130 to 144 the small one.
    std::mt19937 random(5);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) density.At(x, y) = uint8_t(100 + random() % 45);
    // Windows of up to 15 x 15 pixels take 16-bit sums; 17 x 17 do not.
    for (const std::array<int, 3>& radii : {std::array{3, 5, 7}, std::array{3, 5, 8}}) {
      RowImage gray = Copy(image);
      BinarizeByDensity(gray, density, orientation,
                        {.upper = 130,
                         .lower = 115,
                         .small_radius = radii[0],
                         .middle_radius = radii[1],
                         .large_radius = radii[2]},
                        zentrova_test::StageWorkspace());
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          const int d = density.At(x, y);
          // Both limits are inclusive: a density of exactly 130 takes the small window and exactly
          // 115 the middle one.
          const int radius = d >= 130 ? radii[0] : d >= 115 ? radii[1] : radii[2];
          // Background pixels keep their gray value here, whereas BinarizeLocalMean turns them
          // 255. A foreground pixel equal to its mean becomes 255.
          const int expected = Background(orientation, x, y)                ? image.At(x, y)
                               : image.At(x, y) < totals.Mean(x, y, radius) ? 0
                                                                            : 255;
          ASSERT_EQ(gray.At(x, y), expected)
              << label << " radius " << radius << " at " << x << "," << y;
        }
      }
    }
  });
}

TEST(WindowMeanReference, RidgeDensityMap) {
  ForEachCase([](const RowImage& image, const RowImage& orientation, const std::string& label) {
    const int width = image.width(), height = image.height();
    // The outermost ring is left out because the edge test reads a 3 x 3 block around each counted
    // pixel. An image less than three pixels wide or high therefore has no counted pixels.
    const auto counted = [&](int x, int y) {
      return x >= 1 && y >= 1 && x <= width - 2 && y <= height - 2 &&
             !Background(orientation, x, y);
    };
    const RectangleSums fg(width, height, counted);
    // Half 16 divides by a table of reciprocals; windows of more than 4096
    // pixels take restoring steps.
    const RectangleSums edges(width, height, [&](int x, int y) {
      // This has to come before the block is summed: it keeps the reads at x - 1 to x + 1 and y -
      // 1 to y + 1 inside the image.
      if (!counted(x, y)) return 0;
      int block = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) block += image.At(x + dx, y + dy);
      // Nine pixels of 0 sum to 0 and nine of 255 to 2295, so flat black and flat white blocks are
      // not edges. The limits are 9 x 1 and 9 x 254; a single 0 among eight 255s gives 2040 and
      // counts.
      return block >= 9 && block <= 2286 ? 1 : 0;
    });
    // Unclipped, these windows hold 33 x 33 = 1089 and 81 x 81 = 6561 pixels, one on each side of
    // 4096.
    for (int half : {16, 40}) {
      RowImage binary = Copy(image);
      RidgeDensityMap(binary, orientation, {.half_window = half}, zentrova_test::StageWorkspace());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // The count can be 0 for a foreground pixel, as in the 1x1 image, and the division below
          // must then be skipped.
          const int64_t n = fg.Window(x, y, half);
          // The share is truncated before the direction factor, a percentage, is applied: 300
          // edges among 1000 counted pixels give 76500 / 1000 = 76. Edges are a subset of the
          // counted pixels, so the share stays within 255.
          const int64_t expected = Background(orientation, x, y) ? image.At(x, y)
                                   : n == 0
                                       ? 0
                                       : DensityDirectionFactor(orientation.At(x, y) & kCodeMask) *
                                             ((edges.Window(x, y, half) * 255 / n) & 255) / 100;
          ASSERT_EQ(binary.At(x, y), expected)
              << label << " half " << half << " at " << x << "," << y;
        }
      }
    }
  });
}

TEST(WindowMeanReference, NormalizeContrast) {
  ForEachCase([](const RowImage& image, const RowImage&, const std::string& label) {
    // The local mean is a smoothed copy, so that deviations take every size.
    RowImage mean = Copy(image);
    BoxMean(mean, 4, zentrova_test::StageWorkspace());
    // The stage reads the local mean from the same image it writes its result to, so the reference
    // needs this copy. It starts from whatever BoxMean produced and does not depend on that being
    // right.
    const RowImage before = Copy(mean);
    const RectangleSums deviation(image.width(), image.height(), [&](int x, int y) {
      return std::abs(before.At(x, y) - image.At(x, y));
    });
    const int usable =
        NormalizeContrast(mean, image, {.half = 32}, zentrova_test::StageWorkspace());
    int64_t flat = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const int v = before.At(x, y), s = image.At(x, y);
        const int g = int(deviation.Mean(x, y, 32));
        const int lo = std::max(v - g, 0), hi = std::min(v + g, 255);
        int expected = s;
        // A range of at most 8 counts as flat and the pixel keeps its source value. With v = 100,
        // g = 4 is flat and g = 5 is not; clipping at 0 matters too, as v = 2 and g = 6 give 0 to
        // 8, which is flat.
        if (hi - lo <= 8) {
          ++flat;
        } else {
          // Stretches lo..hi to 0..255, truncating: with v = 100 and g = 20 the range is 80 to
          // 120, and a pixel of 90 becomes 10 * 255 / 40 = 63.
          expected = s <= lo ? 0 : s >= hi ? 255 : (s - lo) * 255 / (hi - lo);
        }
        ASSERT_EQ(mean.At(x, y), expected) << label << " at " << x << "," << y;
      }
    }
    // The 35 percent limit is compared by cross-multiplying, so nothing is rounded: of the 851
    // pixels of the 37x23 image, 297 flat ones still return 1 and 298 return 0.
    EXPECT_EQ(usable, 100 * flat <= 35 * int64_t{image.width()} * image.height() ? 1 : 0) << label;
  });
}

TEST(WindowMeanReference, SegmentByCoherence) {
  ForEachCase([](const RowImage& image, const RowImage& orientation, const std::string& label) {
    SingularList points;
    points.count = 2;
    points.points[0] = {int16_t(image.width() / 3), int16_t(image.height() / 2), 0, 1};
    // On the narrowest images this point lies outside: a width of 3 puts it at column -2, and row
    // 7 is below an image 3 pixels high. The stage has to cope with listed points beyond the
    // borders.
    points.points[1] = {int16_t(image.width() - 5), int16_t(7), 0, 2};
    const RectangleSums clear(image.width(), image.height(),
                              [&](int x, int y) { return image.At(x, y) < 196 ? 1 : 0; });
    // Windows of up to 2^16 - 1 pixels count in 16 bits; 261 x 261 do not.
    for (int half : {16, 130}) {
      RowImage marks = Copy(orientation);
      SegmentByCoherence(image, marks, points, {.half = half, .limit = 196},
                         zentrova_test::StageWorkspace());
      // Half of the full window, even where the window is clipped. For half 16 that is 1089 / 2 =
      // 544, so 545 clear pixels are needed, while a corner window holds at most 17 x 17 = 289:
      // corners become background unless a listed point is near.
      const int majority = (2 * half + 1) * (2 * half + 1) / 2;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          // NearListedPoint is passed y before x, the reverse of At.
          const bool keep =
              clear.Window(x, y, half) > majority || NearListedPoint(16, y, x, points);
          const int expected = keep ? orientation.At(x, y) : orientation.At(x, y) | kBackgroundBit;
          ASSERT_EQ(marks.At(x, y), expected)
              << label << " half " << half << " at " << x << "," << y;
        }
      }
    }
  });
}

// The saturated-border rule scanned one line at a time, as plainly as it is
// stated: count, of one side of a line, after at most `reach` steps.
int BorderCount(const std::function<int(int)>& pixel, int length, int reach, int margin) {
  int count = 0;
  // Stopping at length - 1 keeps pixel(k + 1) inside the line. A line of one pixel takes no steps
  // and counts 0.
  for (int k = 0; k < std::min(reach, length - 1); ++k) {
    const int p = pixel(k);
    // Values between 0 and 255 are passed over: they neither add to the count nor end the scan.
    if (p != 0 && p != 255) continue;
    // The last pixel of a run ends the scan uncounted, and the margin is added. For 0, 0, 0, 128
    // and a margin of 10 the count is 2 and the result 12, capped at the line's length.
    if (p != pixel(k + 1)) return std::min(count + margin, length);
    ++count;
  }
  // Without a change within reach no margin is added: a black line of 100 pixels gives 32 for a
  // reach of 32.
  return std::min(count, length);
}

TEST(WindowMeanReference, MarkSaturatedBorder) {
  uint32_t seed = 11;
  for (const Size& size : kSizes) {
    for (int picture = 0; picture < 5; ++picture) {
      // Edge runs of every length, of 0 and 255 and of mixed values.
      std::mt19937 random(seed++);
      RowImage gray = zentrova_test::Filled(128, size.width, size.height);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const int inward = std::min({x, y, size.width - 1 - x, size.height - 1 - y});
          const uint8_t values[] = {0, 255, 128};
          uint8_t& p = gray.At(x, y);
          switch (picture) {
            case 0:
              p = values[random() % 3];
              break;
            case 1:
              // The threshold is drawn anew for each pixel, from 0 to 44, so black is nearly
              // certain at the edge, thins out inward and is gone from depth 44 on. Runs can thus
              // end before or after the reach of 32.
              p = inward < int(random() % 45) ? 0 : 255;
              break;
            case 2:
              p = inward < int(random() % 45) ? 255 : values[random() % 3];
              break;
            case 3:
              p = 0;
              break;
            default:
              // The first pixel already differs from its neighbour, so the count is 0 and only the
              // margin gets marked.
              p = (x + y) % 2 ? 255 : 0;
              break;
          }
        }
      }
      for (int reach : {32, 5}) {
        RowImage marks = zentrova_test::Filled(0, size.width, size.height);
        MarkSaturatedBorder(gray, marks, {.reach = reach});
        RowImage expected = zentrova_test::Filled(0, size.width, size.height);
        const int w = size.width, h = size.height;
        for (int y = 0; y < h; ++y) {
          // Rows take a margin of 10 and columns 5. The four scans read only the gray image, so
          // their marks simply add up and their order does not matter.
          const int left = BorderCount([&](int k) { return gray.At(k, y); }, w, reach, 10);
          const int right = BorderCount([&](int k) { return gray.At(w - 1 - k, y); }, w, reach, 10);
          for (int x = 0; x < left; ++x) expected.At(x, y) = kBackgroundBit;
          // BorderCount never returns more than the length, so w - right cannot fall below 0.
          for (int x = w - right; x < w; ++x) expected.At(x, y) = kBackgroundBit;
        }
        for (int x = 0; x < w; ++x) {
          const int top = BorderCount([&](int k) { return gray.At(x, k); }, h, reach, 5);
          const int bottom = BorderCount([&](int k) { return gray.At(x, h - 1 - k); }, h, reach, 5);
          for (int y = 0; y < top; ++y) expected.At(x, y) = kBackgroundBit;
          for (int y = h - bottom; y < h; ++y) expected.At(x, y) = kBackgroundBit;
        }
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(marks.At(x, y), expected.At(x, y))
                << w << "x" << h << " picture " << picture << " reach " << reach << " at " << x
                << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
