#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "extract/extract_types.h"
#include "extract/frontend/mark_saturated_border.h"
#include "extract/frontend/normalize_contrast.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

// Number of background marks at the start of a row / column of the
// orientation image.
int MarkedRun(const RowImage& marks, int x, int y, int dx, int dy) {
  int n = 0;
  for (; marks.Contains(x, y) && marks.At(x, y) == kBackgroundBit; x += dx, y += dy) ++n;
  return n;
}

// Saturated runs are counted one per pixel while they go on, plus a margin of
// 10 (rows) or 5 (columns) where they end within the reach of 32.
TEST(MarkSaturatedBorder, CountsRunsFromEachEdge) {
  struct Case {
    int run;        // saturated pixels from the edge, then mid gray
    uint8_t value;  // 0 or 255
    int row_marked, column_marked;
  } cases[] = {{40, 0, 32, 32},   {20, 0, 29, 24}, {20, 255, 29, 24}, {1, 0, 10, 5},
               {31, 255, 40, 35}, {32, 0, 41, 36}, {33, 0, 32, 32},   {0, 0, 0, 0}};
  for (const Case& c : cases) {
    // One row (100) and one column (100) far from the other edges' reach.
    RowImage gray = Filled(128);
    for (int k = 0; k < c.run; ++k) {
      gray.At(kImageWidth - 1 - k, 100) = c.value;
      gray.At(100, k) = c.value;
    }
    RowImage marks = Filled(0);
    MarkSaturatedBorder(gray, marks, {.reach = 32});
    EXPECT_EQ(MarkedRun(marks, kImageWidth - 1, 100, -1, 0), c.row_marked) << "run " << c.run;
    EXPECT_EQ(MarkedRun(marks, 100, 0, 0, 1), c.column_marked) << "run " << c.run;
    EXPECT_EQ(MarkedRun(marks, 0, 100, 1, 0), 0);
    EXPECT_EQ(MarkedRun(marks, 100, kImageHeight - 1, 0, -1), 0);
  }
}

// Gray values that are neither 0 nor 255 neither count nor stop a side: a
// saturated run behind them is still counted.
TEST(MarkSaturatedBorder, MidGrayDoesNotStopTheScan) {
  RowImage gray = Filled(128);
  for (int x = 5; x < 9; ++x) gray.At(x, 100) = 0;  // run 5..8, ends at 8
  RowImage marks = Filled(0);
  MarkSaturatedBorder(gray, marks, {.reach = 32});
  EXPECT_EQ(MarkedRun(marks, 0, 100, 1, 0), 3 + 10);
}

// Rows of 0, 255 and mid gray in runs, every reach and width from a few
// pixels up: the marks from both ends of a row against the scan pixel by
// pixel (a stop anywhere in a word of eight, or past the whole words).
TEST(MarkSaturatedBorder, RowScansMatchThePixelRule) {
  std::mt19937 random(7);
  constexpr int kHeight = 100, kRow = 60;
  constexpr uint8_t kLevels[] = {0, 255, 128};
  for (int width : {2, 3, 9, 17, 40, 64, 65, 100, 280}) {
    for (int reach : {0, 1, 7, 8, 9, 16, 23, 32, 50, 300}) {
      for (int trial = 0; trial < 40; ++trial) {
        RowImage gray = Filled(128, width, kHeight);
        uint8_t* row = gray.Row(kRow);
        for (int x = 0; x < width;) {
          const uint8_t value = kLevels[random() % 3];
          for (int run = 1 + int(random() % 12); run > 0 && x < width; --run) row[x++] = value;
        }
        RowImage marks = Filled(0, width, kHeight);
        MarkSaturatedBorder(gray, marks, {.reach = reach});
        const auto side = [&](auto pixel) {
          int count = 0;
          for (int k = 0; k < std::min(reach, width - 1); ++k) {
            if (pixel(k) != 0 && pixel(k) != 255) continue;
            if (pixel(k) != pixel(k + 1)) {
              count += 10;
              break;
            }
            ++count;
          }
          return std::min(count, width);
        };
        const int left = side([&](int k) { return row[k]; });
        const int right = side([&](int k) { return row[width - 1 - k]; });
        for (int x = 0; x < width; ++x) {
          const uint8_t expected = x < left || x >= width - right ? kBackgroundBit : 0;
          ASSERT_EQ(marks.At(x, kRow), expected)
              << "width " << width << " reach " << reach << " x " << x;
        }
      }
    }
  }
}

struct Normalized {
  RowImage image;
  int usable;
};

Normalized Normalize(RowImage mean, const RowImage& source) {
  const int usable = NormalizeContrast(mean, source, {.half = 32}, zentrova_test::StageWorkspace());
  return {std::move(mean), usable};
}

// A local range of exactly 8 gray levels is flat and keeps the source; 9
// (here through clipping at 255) is stretched.
// Every offset and spread a stretch can meet, against the division.
TEST(StretchQuotient, ExactForEveryOffsetAndSpread) {
  EXPECT_EQ(StretchQuotient(0, 0), 255);
  for (int spread = 1; spread <= 255; ++spread)
    for (int offset = 0; offset <= spread; ++offset)
      ASSERT_EQ(StretchQuotient(uint16_t(offset), uint16_t(spread)), offset * 255 / spread)
          << offset << " / " << spread;
}

TEST(NormalizeContrast, SpreadBoundary) {
  struct Case {
    uint8_t mean, source;  // uniform images; mean deviation |mean - source|
    uint8_t expected;
    int usable;
  } cases[] = {
      {100, 96, 96, 0},    // range 96..104: 8, flat
      {100, 95, 0, 1},     // range 95..105: 10, source at the low end
      {252, 247, 247, 0},  // range 247..255: 8, flat
      {251, 246, 0, 1},    // range 246..255: 9, stretched
      {4, 9, 255, 1},      // range 0..9: 9, source at the high end
  };
  for (const Case& c : cases) {
    Normalized n = Normalize(Filled(c.mean, 10, 10), Filled(c.source, 10, 10));
    EXPECT_EQ(n.usable, c.usable) << int(c.mean) << " " << int(c.source);
    EXPECT_EQ(n.image.At(3, 7), c.expected) << int(c.mean) << " " << int(c.source);
  }
}

TEST(NormalizeContrast, StretchesBetweenTheLocalBounds) {
  // Deviation (99 x 10 + 3) / 100 = 9 everywhere: bounds 91..109.
  RowImage source = Filled(0, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) source.At(x, y) = (x + y) % 2 ? 110 : 90;
  source.At(4, 4) = 103;
  Normalized n = Normalize(Filled(100, 10, 10), source);
  EXPECT_EQ(n.image.At(4, 4), (103 - 91) * 255 / 18);
  EXPECT_EQ(n.image.At(0, 0), 0);
  EXPECT_EQ(n.image.At(1, 0), 255);
}

// The window is clipped to the image, and only what it holds counts.
TEST(NormalizeContrast, WindowIsClippedAndLocal) {
  RowImage source = Filled(100);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) source.At(x, y) = 140;  // deviation 40 there
  Normalized n = Normalize(Filled(100), source);
  // At (0, 0) the clipped 33 x 33 window holds 400 pixels deviating by 40 of
  // 1089: deviation 14, range 86..114, and the source 140 is above it (over
  // the unclipped 4225 pixels the range would be flat and 140 kept).
  EXPECT_EQ(n.image.At(0, 0), 255);
  // At (100, 100) the window holds no deviation at all: flat, source kept.
  EXPECT_EQ(n.image.At(100, 100), 100);
}

// The gate passes with exactly 35% flat pixels and rejects one more. Every
// pixel deviates by 6: flat where the mean is 0 (range 0..6), stretched
// where it is 100 (range 94..106).
TEST(NormalizeContrast, QualityGateBoundary) {
  const int limit = kImageWidth * kImageHeight * 35 / 100;
  for (int flat : {limit, limit + 1}) {
    RowImage mean = Filled(100);
    RowImage source = Filled(106);
    std::fill_n(mean.data(), flat, 0);
    std::fill_n(source.data(), flat, 6);
    EXPECT_EQ(Normalize(std::move(mean), source).usable, flat == limit ? 1 : 0) << flat;
  }
}

}  // namespace
}  // namespace zentrova
