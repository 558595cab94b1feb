// The reciprocal division of the window means, proved over every case the
// windows can produce, and the sums and means against plain window loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "image/column_sums.h"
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

// Sums, counts and means of every window against loops over the window, for
// windows clipped on one, two or all sides and images of one row or column.
TEST(ColumnSums, MatchPlainWindowLoops) {
  struct Case {
    int width, height, radius;
  } cases[] = {{1, 1, 0},   {1, 1, 3},   {1, 17, 2},   {17, 1, 2}, {23, 19, 0},
               {23, 19, 3}, {23, 19, 9}, {23, 19, 40}, {70, 9, 32}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    for (int picture = 0; picture < 3; ++picture) {
      std::vector<uint8_t> pixels(size_t(c.width) * c.height);
      for (uint8_t& p : pixels) p = picture == 0 ? 255 : picture == 1 ? uint8_t(random()) : 0;
      std::optional<ColumnSums> sums =
          ColumnSums::New(c.width, c.height, c.radius, zentrova_test::StageWorkspace());
      ASSERT_TRUE(sums);
      std::vector<int32_t> got_sums(size_t(c.width)), got_means(size_t(c.width));
      for (int y = 0; y < c.height; ++y) {
        sums->MoveTo(y, [&](int i) { return pixels.data() + size_t(i) * c.width; });
        sums->Sums(got_sums.data());
        sums->Means(got_means.data());
        for (int x = 0; x < c.width; ++x) {
          int32_t sum = 0, count = 0;
          for (int v = std::max(y - c.radius, 0); v <= std::min(y + c.radius, c.height - 1); ++v)
            for (int u = std::max(x - c.radius, 0); u <= std::min(x + c.radius, c.width - 1); ++u)
              sum += pixels[size_t(v) * c.width + u], ++count;
          ASSERT_EQ(got_sums[x], sum) << c.width << "x" << c.height << " r" << c.radius;
          ASSERT_EQ(sums->Counts()[x], count) << c.width << "x" << c.height << " r" << c.radius;
          ASSERT_EQ(got_means[x], sum / count) << c.width << "x" << c.height << " r" << c.radius;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
