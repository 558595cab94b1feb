#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "extract/enhance/central_ridge_density.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

// Black and white in a checkerboard: every 3 x 3 block holds both colours.
RowImage Checkerboard() {
  RowImage image = Filled(0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.At(x, y) = (x + y) % 2 ? 255 : 0;
  return image;
}

SingularList Points(std::vector<SingularListPoint> points) {
  SingularList list;
  for (const SingularListPoint& p : points) list.points[list.count++] = p;
  return list;
}

// The columns the density window covers, found by making one column at a
// time the only foreground on a ridge map that is all edges.
std::pair<int, int> WindowColumns(const SingularList& list) {
  const RowImage ridges = Checkerboard();
  int first = -1, last = -1;
  for (int column = 0; column < kImageWidth; ++column) {
    RowImage orientation = Filled(kBackgroundBit);
    for (int y = 0; y < kImageHeight; ++y) orientation.At(column, y) = 0;
    if (CentralRidgeDensity(list, orientation, {.half_size = 64}, ridges) == 255) {
      if (first < 0) first = column;
      last = column;
    }
  }
  return {first, last};
}

TEST(CentralRidgeDensity, WindowFollowsTheTypedPoints) {
  struct Case {
    std::vector<SingularListPoint> points;
    std::pair<int, int> columns;
  } cases[] = {
      {{{100, 160, 0, 1}, {101, 160, 0, 2}}, {37, 162}},  // centre 100
      {{{30, 160, 0, 1}}, {1, 92}},
      {{{270, 160, 0, 1}}, {207, 277}},
      {{{270, 160, 0, 1}, {10, 160, 0, -1}}, {207, 277}},  // an untyped point is ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowColumns(Points(c.points)), c.columns) << c.points[0].x;
  }
}

TEST(CentralRidgeDensity, WithoutTypedPointsCentresOnTheForeground) {
  // The foreground lies far from the untyped point; only a window around its
  // centroid sees it.
  RowImage orientation = Filled(kBackgroundBit);
  for (int y = 200; y < 240; ++y)
    for (int x = 180; x < 220; ++x) orientation.At(x, y) = 5;
  const RowImage ridges = Checkerboard();
  EXPECT_EQ(CentralRidgeDensity(Points({{20, 20, 0, -1}}), orientation, {.half_size = 64}, ridges),
            255);
  EXPECT_EQ(CentralRidgeDensity(Points({}), orientation, {.half_size = 64}, ridges), 255);
  EXPECT_EQ(CentralRidgeDensity(Points({{20, 20, 0, 1}}), orientation, {.half_size = 64}, ridges),
            0);
  // Foreground on rows 140, 200 and the last: the centroid, row 219, puts
  // row 140 (all ridge, no edge) outside the window and row 200 (all edges)
  // inside. Without the last row it would take both in.
  RowImage rows = Filled(kBackgroundBit);
  for (int y : {140, 200, kImageHeight - 1})
    for (int x = 0; x < kImageWidth; ++x) rows.At(x, y) = 5;
  RowImage lower_edges = Checkerboard();
  for (int y = 0; y < 170; ++y)
    for (int x = 0; x < kImageWidth; ++x) lower_edges.At(x, y) = 0;
  EXPECT_EQ(CentralRidgeDensity(Points({}), rows, {.half_size = 64}, lower_edges), 255);
}

TEST(CentralRidgeDensity, ShareOfEdgePixels) {
  const RowImage foreground = Filled(0);
  RowImage stripes = Filled(255);
  // Black columns 4 apart: of every 4 columns, 3 touch both colours.
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; x += 4) stripes.At(x, y) = 0;
  struct Case {
    const char* name;
    const RowImage& ridges;
    const RowImage& orientation;
    int expected;
  };
  const RowImage black = Filled(0);
  const RowImage white = Filled(255);
  const RowImage checkerboard = Checkerboard();
  const RowImage background = Filled(kBackgroundBit);
  const Case cases[] = {
      {"solid black", black, foreground, 0},
      {"solid white", white, foreground, 0},
      {"all edges", checkerboard, foreground, 255},
      {"no foreground", checkerboard, background, 0},
      // Window columns 76..201 around the centre 139: 95 of 126 are edges.
      {"stripes", stripes, foreground, 95 * 255 / 126},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentralRidgeDensity(Points({}), c.orientation, {.half_size = 64}, c.ridges),
              c.expected)
        << c.name;
  }
}

// The density written out pixel by pixel.
int ReferenceDensity(const SingularList& list, const RowImage& orientation, int half_size,
                     const RowImage& ridges) {
  int64_t sum_x = 0, sum_y = 0, count = 0;
  for (int i = 0; i < list.count; ++i)
    if (list.points[i].type != -1) {
      sum_x += list.points[i].x;
      sum_y += list.points[i].y;
      ++count;
    }
  auto foreground = [&](int x, int y) { return (orientation.At(x, y) & kBackgroundBit) == 0; };
  if (count == 0)
    for (int y = 0; y < orientation.height(); ++y)
      for (int x = 0; x < orientation.width(); ++x)
        if (foreground(x, y)) {
          sum_x += x;
          sum_y += y;
          ++count;
        }
  if (count == 0) return 0;
  const int cx = int(sum_x / count), cy = int(sum_y / count);
  int64_t inside = 0, edges = 0;
  for (int y = std::max(1, cy - half_size + 1);
       y <= std::min(cy + half_size - 2, ridges.height() - 3); ++y)
    for (int x = std::max(1, cx - half_size + 1);
         x <= std::min(cx + half_size - 2, ridges.width() - 3); ++x) {
      if (!foreground(x, y)) continue;
      ++inside;
      int sum = 0;
      for (int v = y - 1; v <= y + 1; ++v)
        for (int u = x - 1; u <= x + 1; ++u) sum += ridges.At(u, v);
      edges += sum >= 9 && sum <= 2286;
    }
  return inside == 0 ? 0 : int(edges * 255 / inside);
}

// Random ridge maps (black and white, near-white grays, all values) with
// random background, odd sizes, with and without typed points.
TEST(CentralRidgeDensity, MatchesPixelByPixelReference) {
  std::mt19937 random(21);
  for (const auto& [width, height] : {std::pair{280, 320}, std::pair{67, 45}, std::pair{3, 3}}) {
    for (int kind = 0; kind < 3; ++kind) {
      RowImage ridges = Filled(0, width, height);
      RowImage orientation = Filled(0, width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint32_t roll = random();
          ridges.At(x, y) = kind == 0   ? (roll % 2 ? 255 : 0)
                            : kind == 1 ? uint8_t(250 + roll % 6)
                                        : uint8_t(roll);
          orientation.At(x, y) = roll % 5 == 0 ? kBackgroundBit : 3;
        }
      for (const SingularList& list :
           {Points({}), Points({{int16_t(width / 3), int16_t(height / 2), 0, 1}})}) {
        for (int half_size : {64, 20}) {
          EXPECT_EQ(CentralRidgeDensity(list, orientation, {.half_size = half_size}, ridges),
                    ReferenceDensity(list, orientation, half_size, ridges))
              << width << "x" << height << " kind " << kind << " points " << list.count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
