#include <gtest/gtest.h>

#include <random>

#include "extract/enhance/find_singular_points.h"
#include "extract/enhance/flood_centroid.h"
#include "extract/frontend/singular_point_direction.h"
#include "template/feature_template.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

int CountValue(const RowImage& image, uint8_t value) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.At(x, y) == value;
  return n;
}

TEST(FloodCentroid, RegionsUpTo990PixelsGiveTheirCentroid) {
  // 30 rows of 33 pixels = 990, plus one more pixel touching a corner diagonally.
  for (bool extra : {false, true}) {
    RowImage flat = Filled(0, 80, 60);
    for (int y = 10; y < 40; ++y)
      for (int x = 20; x < 53; ++x) flat.At(x, y) = 1;
    if (extra) flat.At(53, 40) = 1;
    PixelPoint point{20, 10};
    const int found = FloodCentroid(flat, point);
    EXPECT_EQ(CountValue(flat, 1), 0) << "region cleared, extra " << extra;
    if (!extra) {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(point.x, 36);  // (20 + 52) / 2
      EXPECT_EQ(point.y, 24);  // (10 + 39) / 2, truncated
    } else {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(point.x, 20);
      EXPECT_EQ(point.y, 10);
    }
  }
}

TEST(FloodCentroid, ClearsAWholeImageSizedRegionAndNothingElse) {
  // A winding region over the whole image, with pixels of other values in its
  // folds that must survive, and a separate region that must stay.
  RowImage flat = Filled(1);
  for (int y = 2; y < kImageHeight; y += 4) {
    const int gap = (y / 4) % 2 ? 0 : kImageWidth - 1;
    for (int x = 0; x < kImageWidth; ++x)
      if (x != gap) flat.At(x, y) = uint8_t(2 + x % 9);
  }
  flat.At(1, 0) = 5;
  flat.At(0, 1) = 5;
  flat.At(1, 1) = 5;  // (0, 0) is cut off from the rest
  RowImage before = Filled(0);
  CopyRowImage(before, flat);
  PixelPoint point{5, 0};
  EXPECT_EQ(FloodCentroid(flat, point), 0);
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; ++x) {
      const uint8_t was = before.At(x, y);
      const bool lone = x == 0 && y == 0;
      ASSERT_EQ(flat.At(x, y), was == 1 && !lone ? 0 : was) << x << "," << y;
    }
}

SingularCandidates Candidates(std::vector<SingularCandidate> list) {
  SingularCandidates c;
  for (const SingularCandidate& e : list) c.entries[c.count++] = e;
  return c;
}

std::vector<std::pair<int, int>> Positions(const SingularCandidates& c) {
  std::vector<std::pair<int, int>> p;
  for (int i = 0; i < c.count; ++i) p.push_back({c.entries[i].x, c.entries[i].y});
  return p;
}

TEST(MergeCandidates, MergesPointsCloserThan20OnBothAxes) {
  using P = std::vector<std::pair<int, int>>;
  struct Case {
    std::vector<SingularCandidate> in;
    P out;
  } cases[] = {
      {{{100, 100}, {119, 119}}, P{{109, 109}}},
      {{{100, 100}, {120, 100}}, P{{100, 100}, {120, 100}}},
      {{{100, 100}, {100, 120}}, P{{100, 100}, {100, 120}}},
      // The merged point at 109 is compared on with the later ones.
      {{{100, 100}, {119, 100}, {200, 50}, {125, 100}}, P{{117, 100}, {200, 50}}},
      // A later pair merges among itself when the first takes neither.
      {{{10, 10}, {60, 60}, {75, 61}}, P{{10, 10}, {67, 60}}},
  };
  for (const Case& c : cases) {
    SingularCandidates candidates = Candidates(c.in);
    MergeCandidates(candidates);
    EXPECT_EQ(Positions(candidates), c.out) << c.in.size() << " from " << c.in[0].x;
  }
}

std::vector<int> GroupDirections(const SingularOutputArea& area, int group) {
  std::vector<int> directions;
  const uint8_t* g = area.Group(group);
  for (int i = 0; i < ReadInt16(g, kSingularCountOffset); ++i)
    directions.push_back(ReadInt16(g, SingularPointOffset(i) + kPointDirection));
  return directions;
}

TEST(WriteSingularGroups, DirectedPointsFirstTwoPerGroup) {
  using D = std::vector<int>;
  struct Case {
    std::vector<int> directions;
    std::vector<D> groups;
  } cases[] = {
      {{30, -1, 200}, {D{30, 200}, D{-1}, D{}, D{}, D{}}},
      {{}, {D{}, D{}, D{}, D{}, D{}}},
      {{0, -1}, {D{0, -1}, D{}, D{}, D{}, D{}}},  // direction 0 is a direction
      {{-1, 5, -1, -1, 7, 8, 9, 10, -1, 11}, {D{5, 7}, D{8, 9}, D{10, 11}, D{-1, -1}, D{-1, -1}}},
  };
  for (const Case& c : cases) {
    SingularCandidates candidates;
    for (int d : c.directions) candidates.entries[candidates.count++] = {d + 50, d + 60, d};
    SingularOutputArea area;
    area.bytes.fill(0x55);  // counts are written whatever was there
    WriteSingularGroups(candidates, area);
    for (int g = 0; g < kSingularGroups; ++g)
      EXPECT_EQ(GroupDirections(area, g), c.groups[g]) << c.directions.size() << " group " << g;
    const uint8_t* first = area.Group(0) + SingularPointOffset(0);
    if (!c.directions.empty()) {
      EXPECT_EQ(ReadInt16(first, kPointX), c.groups[0][0] + 50);
      EXPECT_EQ(ReadInt16(first, kPointY), c.groups[0][0] + 60);
    }
  }
}

// An orientation field with one code above row 50 and another below it.
RowImage TwoHalves(uint8_t above, uint8_t below) {
  RowImage orientation = Filled(0, 100, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) orientation.At(x, y) = y < 50 ? above : y > 50 ? below : 0;
  return orientation;
}

TEST(CheckRidgeFlow, JudgesTheFlowOnBothSides) {
  // Direction 0 looks along +x; its sides are probed 15, 10 and 5 pixels
  // below (first side) and above (second side) the candidate at (50, 50).
  struct Case {
    uint8_t above, below;
    int direction;
    FlowVerdict verdict;
  } cases[] = {
      {45, 75, 0, FlowVerdict::kKeep},  // ridges leave the candidate on both sides
      {45, 45, 0, FlowVerdict::kRemove},
      {75, 75, 0, FlowVerdict::kRemove},
      {75, 45, 0, FlowVerdict::kKeepWithoutDirection},
      {0, 0, 0, FlowVerdict::kKeepWithoutDirection},   // flow parallel to the sides
      {75, 0, 0, FlowVerdict::kKeepWithoutDirection},  // parallel on the first side only
      {0, 75, 0, FlowVerdict::kKeepWithoutDirection},  // parallel on the second side only
      {kBackgroundBit, 45, 0, FlowVerdict::kKeepWithoutDirection},  // no second side
      {45, kBackgroundBit, 0, FlowVerdict::kKeepWithoutDirection},  // no first side
  };
  for (const Case& c : cases) {
    const RowImage orientation = TwoHalves(c.above, c.below);
    EXPECT_EQ(CheckRidgeFlow(orientation, {50, 50, c.direction}), c.verdict)
        << int(c.above) << "/" << int(c.below);
  }
}

TEST(CheckRidgeFlow, UsesTheNearestProbeOnTheForeground) {
  // Only the probe 5 pixels below is on the foreground; its code decides.
  RowImage orientation = TwoHalves(45, 75);
  for (int y = 56; y < 100; ++y)
    for (int x = 0; x < 100; ++x) orientation.At(x, y) = kBackgroundBit;
  EXPECT_EQ(CheckRidgeFlow(orientation, {50, 50, 0}), FlowVerdict::kKeep);
  orientation.At(50, 55) = 45;
  EXPECT_EQ(CheckRidgeFlow(orientation, {50, 50, 0}), FlowVerdict::kRemove);
}

// Horizontal ridges everywhere: a candidate anywhere away from the border is
// kept, without a direction, so only the candidate stages decide.
struct SingularScene {
  RowImage orientation = Filled(0);
  RowImage flat = Filled(0);

  void Block(int x0, int y0, int columns, int rows) {
    for (int y = y0; y < y0 + rows; ++y)
      for (int x = x0; x < x0 + columns; ++x) flat.At(x, y) = 1;
  }
  std::vector<std::pair<int, int>> Points() {
    SingularOutputArea area;
    FindSingularPoints(orientation, flat, area);
    std::vector<std::pair<int, int>> points;
    for (int g = 0; g < kSingularGroups; ++g) {
      const uint8_t* group = area.Group(g);
      for (int i = 0; i < ReadInt16(group, kSingularCountOffset); ++i) {
        const uint8_t* entry = group + SingularPointOffset(i);
        points.push_back({ReadInt16(entry, kPointX), ReadInt16(entry, kPointY)});
      }
    }
    return points;
  }
};

TEST(FindSingularPoints, FlatRegionsOfMoreThan990PixelsGiveNoCandidate) {
  using P = std::vector<std::pair<int, int>>;
  for (bool extra : {false, true}) {
    SingularScene scene;
    scene.Block(120, 140, 33, 30);  // 990 pixels
    if (extra) scene.flat.At(119, 139) = 1;
    EXPECT_EQ(scene.Points(), (extra ? P{} : P{{136, 154}})) << extra;
    EXPECT_EQ(CountValue(scene.flat, 1), 0) << extra;
  }
}

TEST(FindSingularPoints, TakesTheFirstTenRegionsInScanOrder) {
  SingularScene scene;
  std::vector<std::pair<int, int>> expected;
  for (int i = 0; i < 12; ++i) {
    const int x = 60 + (i % 6) * 30;
    const int y = 60 + (i / 6) * 40;
    scene.Block(x, y, 2, 1);
    if (i < 10) expected.push_back({x, y});
  }
  EXPECT_EQ(scene.Points(), expected);
  // The eleventh region is consumed and ends the scan of its row, so the
  // twelfth, later in that row, is left in the flat-region image.
  EXPECT_EQ(CountValue(scene.flat, 1), 2);
  EXPECT_EQ(scene.flat.At(210, 100), 1);
}

// Background on every side and corner of the 21 x 21 square, and just
// outside it.
TEST(FindSingularPoints, DropsCandidatesWithBackgroundWithin10Pixels) {
  using P = std::vector<std::pair<int, int>>;
  const std::pair<int, int> sides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, -1}};
  for (const auto& [sx, sy] : sides)
    for (int distance : {10, 11}) {
      SingularScene scene;
      scene.flat.At(140, 160) = 1;
      scene.orientation.At(140 + sx * distance, 160 + sy * distance) = kBackgroundBit;
      EXPECT_EQ(scene.Points(), (distance == 10 ? P{} : P{{140, 160}}))
          << distance << " towards " << sx << "," << sy;
    }
}

// The whole search with the scan of the flat-region image written out pixel
// by pixel.
void ReferenceFindSingularPoints(const RowImage& orientation, RowImage& flat,
                                 SingularOutputArea& output) {
  auto background = [&](int x, int y) { return (orientation.At(x, y) & kBackgroundBit) != 0; };
  SingularCandidates candidates;
  for (int y = 0; y < flat.height(); ++y)
    for (int x = 0; x < flat.width(); ++x) {
      if (flat.At(x, y) == 0) continue;
      if (background(x, y)) {
        flat.At(x, y) = 0;
        continue;
      }
      PixelPoint centroid{x, y};
      if (!FloodCentroid(flat, centroid)) continue;
      if (candidates.count == kMaxSingularCandidates) break;
      candidates.entries[candidates.count++] = {centroid.x, centroid.y, -1};
    }
  MergeCandidates(candidates);
  candidates.RemoveIf([&](SingularCandidate& c) {
    for (int y = c.y - 10; y <= c.y + 10; ++y)
      for (int x = c.x - 10; x <= c.x + 10; ++x)
        if (orientation.Contains(x, y) && background(x, y)) return true;
    return false;
  });
  candidates.RemoveIf([&](SingularCandidate& c) {
    c.direction = SingularPointDirection(c.x, c.y, orientation);
    return c.direction == kNoSingularDirection;
  });
  candidates.RemoveIf([&](SingularCandidate& c) {
    const FlowVerdict verdict = CheckRidgeFlow(orientation, c);
    if (verdict == FlowVerdict::kKeepWithoutDirection) c.direction = -1;
    return verdict == FlowVerdict::kRemove;
  });
  WriteSingularGroups(candidates, output);
}

// Random flat specks and blobs, some reaching onto background, on smooth
// fields with background bands; image widths on and off whole lane groups.
TEST(FindSingularPoints, MatchesPixelByPixelScanOnRandomImages) {
  std::mt19937 random(29);
  for (const auto& [width, height] : {std::pair{280, 320}, std::pair{101, 90}}) {
    for (int trial = 0; trial < 6; ++trial) {
      RowImage orientation = Filled(0, width, height);
      RowImage flat = Filled(0, width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool band = (x / 23 + y / 31 + trial) % 5 == 0;
          orientation.At(x, y) = uint8_t((x / 7 + y / 5) % 120 | (band ? kBackgroundBit : 0));
          if (random() % 100 < uint32_t(2 + trial)) flat.At(x, y) = 1;
        }
      for (int blob = 0; blob < 12; ++blob) {
        const int bx = int(random() % width), by = int(random() % height);
        const int size = 2 + int(random() % 12);
        for (int y = by; y < std::min(height, by + size); ++y)
          for (int x = bx; x < std::min(width, bx + size); ++x) flat.At(x, y) = 1;
      }
      RowImage expected_flat = Filled(0, width, height);
      std::copy_n(flat.data(), width * height, expected_flat.data());
      SingularOutputArea output, expected;
      FindSingularPoints(orientation, flat, output);
      ReferenceFindSingularPoints(orientation, expected_flat, expected);
      EXPECT_EQ(output.bytes, expected.bytes) << width << " trial " << trial;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(flat.At(x, y), expected_flat.At(x, y)) << trial << " at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zentrova
