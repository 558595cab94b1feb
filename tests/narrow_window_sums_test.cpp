// The 16-bit window sums of several window sizes against loops over each
// window, and the limits of the window sizes they accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "image/column_sums.h"
#include "image/narrow_window_sums.h"
#include "stage_workspace.h"

namespace zentrova {
namespace {

// Sums and counts of every window against loops over the window: windows
// clipped on one, two or all sides, radii in any order and repeated, images
// of one row or column, and values up to the largest the window size allows.
TEST(NarrowWindowSums, MatchPlainWindowLoops) {
  struct Case {
    int width, height;
    std::array<int, 3> radii;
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
      std::optional<NarrowWindowSums> sums = NarrowWindowSums::New(
          c.width, c.height, c.radii, c.windows, c.largest_value, zentrova_test::StageWorkspace());
      ASSERT_TRUE(sums);
      int next_row = 0;
      for (int y = 0; y < c.height; ++y) {
        sums->MoveTo(y, [&](int i) {
          EXPECT_EQ(i, next_row++);
          return pixels.data() + size_t(i) * c.width;
        });
        for (int k = 0; k < c.windows; ++k) {
          const int r = c.radii[k];
          for (int x = 0; x < c.width; ++x) {
            int32_t sum = 0, count = 0;
            for (int v = std::max(y - r, 0); v <= std::min(y + r, c.height - 1); ++v)
              for (int u = std::max(x - r, 0); u <= std::min(x + r, c.width - 1); ++u)
                sum += pixels[size_t(v) * c.width + u], ++count;
            ASSERT_EQ(sums->Sums(k)[x], sum)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            ASSERT_EQ(sums->Counts(k)[x], count)
                << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            if (const uint32_t* multipliers = sums->MeanMultipliers(k)) {
              ASSERT_EQ((uint32_t(sum) * multipliers[x]) >> MeanReciprocal::kNarrowShift,
                        uint32_t(sum / count))
                  << c.width << "x" << c.height << " r" << r << " at " << x << "," << y;
            }
          }
        }
      }
      EXPECT_EQ(next_row, c.height);
    }
  }
}

// A window is accepted while its largest sum stays below 2^16.
TEST(NarrowWindowSums, RefusesWindowsWhoseSumsReach16Bits) {
  EXPECT_EQ(NarrowWindowSums::LargestWindow(280, 320, 7), 225);
  EXPECT_EQ(NarrowWindowSums::LargestWindow(5, 320, 7), 75);
  EXPECT_EQ(NarrowWindowSums::LargestWindow(5, 3, -4), 1);
  EXPECT_TRUE(NarrowWindowSums::New(280, 320, {3, 5, 7}, 3, 255, zentrova_test::StageWorkspace()));
  // 17 x 17 x 255 = 73695.
  EXPECT_FALSE(NarrowWindowSums::New(280, 320, {3, 8, 7}, 3, 255, zentrova_test::StageWorkspace()));
  // Only the first `windows` radii count.
  EXPECT_TRUE(NarrowWindowSums::New(280, 320, {3, 5, 8}, 2, 255, zentrova_test::StageWorkspace()));
  // 257 pixels of 255 reach 65535; 1 x 257 columns clip to the image.
  EXPECT_TRUE(NarrowWindowSums::New(1, 257, {128, 0, 0}, 1, 255, zentrova_test::StageWorkspace()));
  EXPECT_FALSE(NarrowWindowSums::New(1, 258, {129, 0, 0}, 1, 255, zentrova_test::StageWorkspace()));
  EXPECT_TRUE(NarrowWindowSums::New(280, 320, {16, 127, 0}, 2, 1, zentrova_test::StageWorkspace()));
  EXPECT_FALSE(
      NarrowWindowSums::New(280, 320, {16, 128, 0}, 2, 1, zentrova_test::StageWorkspace()));
  // Means come with windows of at most 256 pixels.
  EXPECT_TRUE(NarrowWindowSums::New(280, 320, {3, 7, 0}, 2, 255, zentrova_test::StageWorkspace())
                  ->MeanMultipliers(1));
  EXPECT_TRUE(NarrowWindowSums::New(16, 16, {16, 0, 0}, 1, 1, zentrova_test::StageWorkspace())
                  ->MeanMultipliers(0));
  EXPECT_FALSE(NarrowWindowSums::New(17, 16, {16, 0, 0}, 1, 1, zentrova_test::StageWorkspace())
                   ->MeanMultipliers(0));
  EXPECT_FALSE(NarrowWindowSums::New(1, 257, {128, 0, 0}, 1, 255, zentrova_test::StageWorkspace())
                   ->MeanMultipliers(0));
  EXPECT_FALSE(NarrowWindowSums::New(10, 10, {1, 1, 1}, 0, 255, zentrova_test::StageWorkspace()));
  EXPECT_FALSE(NarrowWindowSums::New(10, 10, {1, 1, 1}, 4, 255, zentrova_test::StageWorkspace()));
}

}  // namespace
}  // namespace zentrova
