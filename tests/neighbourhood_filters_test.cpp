#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "image/neighbourhood_filters.h"
#include "rectangle_sums.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

RowImage RandomImage(int width, int height, unsigned seed) {
  RowImage image = zentrova_test::Filled(0, width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = uint8_t(random() & 0xff);
  return image;
}

// The clipped-window mean from the tests' plain reference of window sums.
RowImage NaiveBoxMean(const RowImage& source, int radius) {
  RowImage out = zentrova_test::Filled(0, source.width(), source.height());
  const zentrova_test::RectangleSums sums = zentrova_test::RectangleSums::Of(source);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) out.At(x, y) = uint8_t(sums.Mean(x, y, radius));
  return out;
}

std::vector<uint8_t> Pixels(const RowImage& image) {
  return {image.data(), image.data() + image.width() * image.height()};
}

TEST(Mean3x3, SingleWhitePixelSpreadsOverItsNeighbourhood) {
  RowImage image = zentrova_test::Filled(0, 7, 7);
  image.At(3, 3) = 255;
  Mean3x3(image, zentrova_test::StageWorkspace());
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(image.At(x, y), std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 28 : 0) << x << y;
}

TEST(Mean3x3, CornerAndEdgeWindowsAreClipped) {
  RowImage image = zentrova_test::Filled(0, 5, 5);
  image.At(0, 0) = 255;
  Mean3x3(image, zentrova_test::StageWorkspace());
  EXPECT_EQ(image.At(0, 0), 255 / 4);
  EXPECT_EQ(image.At(1, 0), 255 / 6);
  EXPECT_EQ(image.At(0, 1), 255 / 6);
  EXPECT_EQ(image.At(1, 1), 255 / 9);
  EXPECT_EQ(image.At(2, 2), 0);
}

// Random images of several shapes against the naive clipped mean, with radii
// from 1 up to beyond the image's size: catches an off-by-one in the clipping,
// in the sliding sums and in the ring of original rows.
TEST(BoxMean, MatchesNaiveClippedMean) {
  struct Shape {
    int width, height;
  } shapes[] = {{1, 1}, {1, 9}, {9, 1}, {13, 7}, {7, 13}, {40, 33}};
  unsigned seed = 1;
  for (const Shape& s : shapes) {
    for (int radius : {1, 2, 3, 4, 6, 16, 40, 1000}) {
      RowImage image = RandomImage(s.width, s.height, seed++);
      const RowImage expected = NaiveBoxMean(image, radius);
      if (radius == 1) {
        Mean3x3(image, zentrova_test::StageWorkspace());
      } else {
        BoxMean(image, radius, zentrova_test::StageWorkspace());
      }
      EXPECT_EQ(Pixels(image), Pixels(expected))
          << s.width << "x" << s.height << " radius " << radius;
    }
  }
}

TEST(BoxMean, NonPositiveRadiusLeavesTheImage) {
  for (int radius : {0, -1, -2147483647 - 1}) {
    RowImage image = RandomImage(11, 9, 7);
    const std::vector<uint8_t> before = Pixels(image);
    BoxMean(image, radius, zentrova_test::StageWorkspace());
    EXPECT_EQ(Pixels(image), before) << radius;
  }
}

TEST(BoxMean, HugeRadiusIsTheWholeImageMean) {
  RowImage image = RandomImage(5, 4, 3);
  const std::vector<uint8_t> before = Pixels(image);
  int sum = 0;
  for (uint8_t v : before) sum += v;
  BoxMean(image, 2147483647, zentrova_test::StageWorkspace());
  EXPECT_EQ(Pixels(image), std::vector<uint8_t>(20, uint8_t(sum / 20)));
}

TEST(NeighbourMedian, MeanOfTheMiddlePairOfTheEightNeighbours) {
  struct Case {
    std::vector<uint8_t> pixels;  // 3 x 3, row after row
    int expected;
  } cases[] = {
      {{0, 255, 0, 255, 9, 0, 255, 0, 255}, 127},   // centre ignored
      {{255, 255, 255, 255, 0, 0, 0, 0, 0}, 127},   // order of the neighbours does not matter
      {{10, 20, 30, 40, 250, 50, 60, 70, 80}, 45},  // (40 + 50) / 2
      {{1, 2, 3, 4, 0, 5, 6, 7, 8}, 4},             // (4 + 5) / 2 truncated
      {{200, 200, 200, 200, 0, 200, 200, 200, 200}, 200},
  };
  for (const Case& c : cases) {
    RowImage image = zentrova_test::Filled(0, 3, 3);
    std::copy(c.pixels.begin(), c.pixels.end(), image.data());
    EXPECT_EQ(NeighbourMedian(image, 1, 1), c.expected);
  }
}

TEST(NeighbourMedian, PointsOnTheEdgeGiveZero) {
  RowImage image = zentrova_test::Filled(200, 4, 4);
  EXPECT_EQ(NeighbourMedian(image, 1, 2), 200);
  for (auto [y, x] : {std::pair{0, 1}, {1, 0}, {3, 1}, {1, 3}, {-1, -1}, {9, 9}})
    EXPECT_EQ(NeighbourMedian(image, y, x), 0) << y << "," << x;
}

// The neighbour median by a full sort, and the contrast spread built on it
// the obvious way.
int SortedNeighbourMedian(const RowImage& image, int y, int x) {
  std::vector<uint8_t> values;
  for (int v = y - 1; v <= y + 1; ++v)
    for (int u = x - 1; u <= x + 1; ++u)
      if (u != x || v != y) values.push_back(image.At(u, v));
  std::sort(values.begin(), values.end());
  return (values[3] + values[4]) / 2;
}

int NaiveContrastSpread(const RowImage& image) {
  int lo = 255, hi = 0;
  for (int y = 64; y < image.height() - 64; ++y)
    for (int x = 64; x < image.width() - 64; ++x) {
      lo = std::min(lo, SortedNeighbourMedian(image, y, x));
      hi = std::max(hi, SortedNeighbourMedian(image, y, x));
    }
  if (lo > hi) return 0;
  const int a = lo + (hi - lo) / 10;
  return hi - (hi - a) / 10 - a;
}

// Random images, some with few grey levels so that neighbours tie, and some
// with the values squeezed into a band so that the extremes of the medians lie
// anywhere: the median network and the spread agree with the sorting versions.
TEST(NeighbourMedian, MatchesFullSortOnRandomImages) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    RowImage image = RandomImage(31, 23, seed);
    for (uint8_t& v : std::span(image.data(), 31 * 23)) v = seed % 2 ? v % 3 * 127 : v;
    for (int y = 1; y < 22; ++y)
      for (int x = 1; x < 30; ++x)
        ASSERT_EQ(NeighbourMedian(image, y, x), SortedNeighbourMedian(image, y, x))
            << seed << ": " << x << "," << y;
  }
}

TEST(ContrastSpread, MatchesSortingReference) {
  struct Shape {
    int width, height;
  } shapes[] = {{129, 129}, {150, 131}, {kImageWidth, kImageHeight}};
  unsigned seed = 11;
  for (const Shape& s : shapes) {
    for (int band : {256, 7, 90}) {
      RowImage image = RandomImage(s.width, s.height, seed++);
      for (uint8_t& v : std::span(image.data(), size_t(s.width) * s.height))
        v = uint8_t(40 + v % band);
      EXPECT_EQ(ContrastSpread(image), NaiveContrastSpread(image))
          << s.width << "x" << s.height << " band " << band;
    }
  }
}

TEST(ContrastSpread, SpreadOfTheCentreMedians) {
  // Centre medians from 20 to 220: a = 40, b = 220 - 180 / 10 = 202.
  RowImage image = zentrova_test::Filled(120);
  for (int y = 100; y < 110; ++y)
    for (int x = 100; x < 110; ++x) image.At(x, y) = 20;
  for (int y = 200; y < 210; ++y)
    for (int x = 150; x < 160; ++x) image.At(x, y) = 220;
  // Extremes outside the centre do not count.
  image.At(10, 10) = 0;
  image.At(kImageWidth - 64, 100) = 255;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) image.At(kImageWidth - 64 + x, 99 + y) = 255;
  EXPECT_EQ(ContrastSpread(image), 162);
}

TEST(ContrastSpread, FlatOrTooSmallImagesGiveZero) {
  EXPECT_EQ(ContrastSpread(zentrova_test::Filled(90)), 0);
  EXPECT_EQ(ContrastSpread(RandomImage(128, 300, 1)), 0);
  EXPECT_EQ(ContrastSpread(RandomImage(300, 128, 1)), 0);
  EXPECT_GT(ContrastSpread(RandomImage(130, 130, 1)), 0);
}

TEST(InsideEllipse, CentreBoundaryAndOutside) {
  constexpr int kMinInt = -2147483647 - 1;
  const int w = kImageWidth, h = kImageHeight;
  for (int m : {-100, 0, 1, 20, 139, 200}) EXPECT_EQ(InsideEllipse(w / 2, h / 2, w, h, m), 1) << m;
  for (int m : {1, 2, 50, 139}) EXPECT_EQ(InsideEllipse(0, h / 2, w, h, m), 0) << m;
  struct Case {
    int x, y, margin, expected;
  } cases[] = {
      {0, h / 2, 0, 1},     // on the ellipse
      {w / 2, 10, 10, 1},   // on the ellipse at the top
      {w / 2, 9, 10, 0},    // just above it
      {w, h / 2, -10, 0},   // x >= W is outside whatever the margin
      {w / 2, h, -10, 0},   // y >= H likewise
      {20, 20, 0, 0},       // corner of the image is outside
      {-5, h / 2, -10, 1},  // left of the image but inside the widened ellipse
      // Half-axes beyond 2^31: the leftmost int lies on the ellipse, one row
      // off the axis is outside (needs the exact wide products).
      {kMinInt, h / 2, kMinInt, 1},
      {kMinInt + 1, h / 2 + 1, kMinInt, 1},
      {kMinInt, h / 2 + 1, kMinInt, 0},
      {kMinInt, 0, 2147483647, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InsideEllipse(c.x, c.y, w, h, c.margin), c.expected) << c.x << "," << c.y;
}

}  // namespace
}  // namespace zentrova
