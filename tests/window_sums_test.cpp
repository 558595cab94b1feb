// The window engine: the reciprocal division of its means, proved over every
// case the windows can produce, its sums, counts and means in both lane widths
// against plain window loops, and the window sizes the 16-bit engine accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "image/window_sums.h"
#include "rectangle_sums.h"
#include "stage_workspace.h"

namespace zentrova {
namespace {

// (s x m) >> shift is never below s / n (m > 2^shift / n) and grows with s,
// so it equals s / n for every s of a quotient q exactly when it does for the
// largest, q n + n - 1: checking that end for q = 0..255 proves every sum up
// to 255 n. A window's count n is more than a quarter of the largest count N
// of its image (each side of the clipped window is more than half the
// largest), so every shift chosen for an N in n .. 4n - 1 is checked, with
// its multiplier fitting 32 bits and, for the narrow shift, the product too.
TEST(MeanReciprocal, ExactForEveryWindowSum) {
  for (int64_t n = 1; n <= 8192; ++n) {
    // Shift grows with the largest count: every shift between the two ends
    // is checked.
    for (int shift = MeanReciprocal::Shift(n); shift <= MeanReciprocal::Shift(4 * n - 1); ++shift) {
      ASSERT_GT(shift, 0);
      const uint64_t multiplier = (uint64_t{1} << shift) / uint64_t(n) + 1;
      ASSERT_LT(multiplier, uint64_t{1} << 32) << n << " shift " << shift;
      ASSERT_EQ(MeanReciprocal::Multiplier(n, shift), multiplier);
      if (shift == MeanReciprocal::kNarrowShift) {
        ASSERT_LT(uint64_t(255 * n) * multiplier, uint64_t{1} << 32) << n;
      }
      for (uint64_t q = 0; q < 256; ++q) {
        const uint64_t last = q * uint64_t(n) + uint64_t(n) - 1;
        ASSERT_EQ((last * multiplier) >> shift, q) << n << " shift " << shift;
      }
    }
  }
  // Every count from 1 up to the largest window's divides exactly under that
  // window's shift, too, while the shift stays at most 31 (windows up to 2901
  // pixels).
  ASSERT_EQ(MeanReciprocal::Shift(2901), 31);
  ASSERT_GT(MeanReciprocal::Shift(2902), 31);
  for (int64_t n = 1; n <= 2901; ++n) {
    for (int shift = MeanReciprocal::Shift(n); shift <= 31; ++shift) {
      const uint64_t multiplier = MeanReciprocal::Multiplier(n, shift);
      ASSERT_EQ(multiplier, (uint64_t{1} << shift) / uint64_t(n) + 1) << n << " shift " << shift;
      for (uint64_t q = 0; q < 256; ++q) {
        const uint64_t last = q * uint64_t(n) + uint64_t(n) - 1;
        ASSERT_EQ((last * multiplier) >> shift, q) << n << " shift " << shift;
      }
    }
  }
  EXPECT_EQ(MeanReciprocal::Shift(256), MeanReciprocal::kNarrowShift);
  EXPECT_GT(MeanReciprocal::Shift(257), MeanReciprocal::kNarrowShift);
  EXPECT_EQ(MeanReciprocal::Shift(MeanReciprocal::kWideLimit), 0);
}

// The sum and pixel count of the window of radius r centred on (x, y),
// clipped to the image, from the tests' one plain reference of window sums.
struct PlainWindow {
  int32_t sum = 0, count = 0;
};
PlainWindow PlainWindowAt(const zentrova_test::RectangleSums& table, int x, int y, int r) {
  return {int32_t(table.Window(x, y, r)), int32_t(table.Count(x, y, r))};
}

zentrova_test::RectangleSums TableOf(const std::vector<uint8_t>& pixels, int width, int height) {
  return zentrova_test::RectangleSums(
      width, height, [&](int u, int v) { return int64_t{pixels[size_t(v) * width + u]}; });
}

// The 32-bit engine's sums, counts and means of every window against loops
// over the window, for windows clipped on one, two or all sides and images of
// one row or column. Each row is asked for as it enters and as it leaves.
TEST(WideWindowSums, MatchPlainWindowLoops) {
  struct Case {
    int width, height, radius;
  } cases[] = {{1, 1, 0},   {1, 1, 3},   {1, 17, 2},   {17, 1, 2}, {23, 19, 0},
               {23, 19, 3}, {23, 19, 9}, {23, 19, 40}, {70, 9, 32}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    for (int picture = 0; picture < 3; ++picture) {
      std::vector<uint8_t> pixels(size_t(c.width) * c.height);
      for (uint8_t& p : pixels) p = picture == 0 ? 255 : picture == 1 ? uint8_t(random()) : 0;
      const zentrova_test::RectangleSums table = TableOf(pixels, c.width, c.height);
      std::optional<WindowSums> sums =
          WindowSums::Wide(c.width, c.height, {c.radius}, 1, zentrova_test::StageWorkspace());
      ASSERT_TRUE(sums);
      EXPECT_FALSE(sums->narrow());
      std::vector<int32_t> got_sums(size_t(c.width)), got_means(size_t(c.width));
      for (int y = 0; y < c.height; ++y) {
        sums->MoveTo(y, [&](int i) { return pixels.data() + size_t(i) * c.width; });
        sums->Sums(0, got_sums.data());
        sums->Means(0, got_means.data());
        for (int x = 0; x < c.width; ++x) {
          const PlainWindow want = PlainWindowAt(table, x, y, c.radius);
          ASSERT_EQ(got_sums[x], want.sum) << c.width << "x" << c.height << " r" << c.radius;
          ASSERT_EQ(sums->Counts(0)[x], want.count)
              << c.width << "x" << c.height << " r" << c.radius;
          ASSERT_EQ(got_means[x], want.sum / want.count)
              << c.width << "x" << c.height << " r" << c.radius;
        }
      }
    }
  }
}

// Sums and counts of every window of both engines against loops over the
// window: windows clipped on one, two or all sides, radii in any order and
// repeated, images of one row or column, and values up to the largest the
// window size allows. The 16-bit engine asks for each row once, in order.
TEST(WindowSums, SeveralRadiiMatchPlainWindowLoops) {
  struct Case {
    int width, height;
    WindowSums::Radii radii;
    int windows;
    int largest_value;
  } cases[] = {
      {1, 1, {0, 3, 0}, 2, 255},   {1, 17, {2, 0, 9}, 3, 255},   {17, 1, {2, 9, 0}, 3, 255},
      {23, 19, {3, 5, 7}, 3, 255}, {23, 19, {7, 3, 5}, 3, 255},  {23, 19, {1, 1, 1}, 3, 255},
      {280, 9, {7, 0, 0}, 1, 255}, {70, 9, {3, 40, 7}, 3, 1},    {61, 47, {16, 2, 0}, 2, 1},
      {8, 300, {7, 5, 3}, 3, 255}, {3, 70, {40, 12, 1}, 3, 255},
  };
  std::mt19937 random(3);
  for (const Case& c : cases) {
    for (int picture = 0; picture < 4; ++picture) {
      std::vector<uint8_t> pixels(size_t(c.width) * c.height);
      for (size_t i = 0; i < pixels.size(); ++i) {
        const int top = c.largest_value;
        pixels[i] = uint8_t(picture == 0   ? top
                            : picture == 1 ? int(random() % (top + 1))
                            : picture == 2 ? (i % 2 ? top : 0)
                                           : 0);
      }
      const auto row_of = [&](int i) { return pixels.data() + size_t(i) * c.width; };
      const zentrova_test::RectangleSums table = TableOf(pixels, c.width, c.height);
      std::optional<WindowSums> narrow = WindowSums::Narrow(
          c.width, c.height, c.radii, c.windows, c.largest_value, zentrova_test::StageWorkspace());
      std::optional<WindowSums> wide =
          WindowSums::Wide(c.width, c.height, c.radii, c.windows, zentrova_test::StageWorkspace());
      ASSERT_TRUE(narrow);
      ASSERT_TRUE(wide);
      EXPECT_TRUE(narrow->narrow());
      std::vector<int32_t> wide_sums(size_t(c.width)), wide_means(size_t(c.width));
      int next_row = 0;
      for (int y = 0; y < c.height; ++y) {
        narrow->MoveTo(y, [&](int i) {
          EXPECT_EQ(i, next_row++);
          return row_of(i);
        });
        wide->MoveTo(y, row_of);
        for (int k = 0; k < c.windows; ++k) {
          const int r = c.radii[k];
          wide->Sums(k, wide_sums.data());
          wide->Means(k, wide_means.data());
          for (int x = 0; x < c.width; ++x) {
            const PlainWindow want = PlainWindowAt(table, x, y, r);
            ASSERT_EQ(narrow->NarrowSums(k)[x], want.sum)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            ASSERT_EQ(narrow->NarrowCounts(k)[x], want.count)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            if (const uint32_t* multipliers = narrow->MeanMultipliers(k)) {
              ASSERT_EQ((uint32_t(want.sum) * multipliers[x]) >> MeanReciprocal::kNarrowShift,
                        uint32_t(want.sum / want.count))
                  << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            }
            ASSERT_EQ(wide_sums[x], want.sum)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            ASSERT_EQ(wide->Counts(k)[x], want.count)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            ASSERT_EQ(wide_means[x], want.sum / want.count)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
          }
        }
      }
      EXPECT_EQ(next_row, c.height);
    }
  }
}

// The 16-bit engine accepts a window while its largest sum stays below 2^16.
TEST(NarrowWindowSums, RefusesWindowsWhoseSumsReach16Bits) {
  Workspace& workspace = zentrova_test::StageWorkspace();
  EXPECT_EQ(WindowSums::LargestWindow(280, 320, 7), 225);
  EXPECT_EQ(WindowSums::LargestWindow(5, 320, 7), 75);
  EXPECT_EQ(WindowSums::LargestWindow(5, 3, -4), 1);
  EXPECT_TRUE(WindowSums::Narrow(280, 320, {3, 5, 7}, 3, 255, workspace));
  // 17 x 17 x 255 = 73695.
  EXPECT_FALSE(WindowSums::Narrow(280, 320, {3, 8, 7}, 3, 255, workspace));
  // Only the first `windows` radii count.
  EXPECT_TRUE(WindowSums::Narrow(280, 320, {3, 5, 8}, 2, 255, workspace));
  // 257 pixels of 255 reach 65535; 1 x 257 columns clip to the image.
  EXPECT_TRUE(WindowSums::Narrow(1, 257, {128, 0, 0}, 1, 255, workspace));
  EXPECT_FALSE(WindowSums::Narrow(1, 258, {129, 0, 0}, 1, 255, workspace));
  EXPECT_TRUE(WindowSums::Narrow(280, 320, {16, 127, 0}, 2, 1, workspace));
  EXPECT_FALSE(WindowSums::Narrow(280, 320, {16, 128, 0}, 2, 1, workspace));
  // Means come with windows of at most 256 pixels.
  EXPECT_TRUE(WindowSums::Narrow(280, 320, {3, 7, 0}, 2, 255, workspace)->MeanMultipliers(1));
  EXPECT_TRUE(WindowSums::Narrow(16, 16, {16, 0, 0}, 1, 1, workspace)->MeanMultipliers(0));
  EXPECT_FALSE(WindowSums::Narrow(17, 16, {16, 0, 0}, 1, 1, workspace)->MeanMultipliers(0));
  EXPECT_FALSE(WindowSums::Narrow(1, 257, {128, 0, 0}, 1, 255, workspace)->MeanMultipliers(0));
  for (int windows : {0, 4}) {
    EXPECT_FALSE(WindowSums::Narrow(10, 10, {1, 1, 1}, windows, 255, workspace));
    EXPECT_FALSE(WindowSums::Wide(10, 10, {1, 1, 1}, windows, workspace));
  }
}

}  // namespace
}  // namespace zentrova
