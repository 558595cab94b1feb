#include "extract/minutiae/classify_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "enhance_test_support.h"
#include "extract/extract_types.h"
#include "extract/minutiae/ridge_spacing.h"
#include "stage_workspace.h"
#include "template_fixture.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;
using zentrova_test::MakeTemplate;
using zentrova_test::PointSpec;

constexpr int kCx = 140;
constexpr int kCy = 160;
constexpr int kRadius = 20;

void Plot(RowImage& image, int x, int y) {
  if (image.Contains(x, y)) image.At(x, y) = 0;
}

// A thin 8-connected circle (midpoint rule); `keep` selects the part drawn by
// the pixel's offset from the centre.
void DrawCircle(
    RowImage& image, int cx, int cy, int r,
    const std::function<bool(int, int)>& keep = [](int, int) { return true; }) {
  int x = r;
  int y = 0;
  int d = 1 - r;
  while (x >= y) {
    const int offsets[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                               {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& o : offsets)
      if (keep(o[0], o[1])) Plot(image, cx + o[0], cy + o[1]);
    ++y;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      --x;
      d += 2 * (y - x) + 1;
    }
  }
}

void DrawRow(RowImage& image, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) Plot(image, x, y);
}
void DrawColumn(RowImage& image, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) Plot(image, x, y);
}

// Foreground inside columns and rows 30..250 / 30..290, background around.
RowImage PrintArea() {
  RowImage o = Filled(60);
  for (int y = 0; y < o.height(); ++y)
    for (int x = 0; x < o.width(); ++x)
      if (x < 30 || x > 250 || y < 30 || y > 290) o.At(x, y) |= kBackgroundBit;
  return o;
}

RowImage Skeleton(const std::function<void(RowImage&)>& draw) {
  RowImage skeleton = Filled(255);
  draw(skeleton);
  return skeleton;
}

// The class of a drawn skeleton with the one core given.
int ClassOf(const PointSpec& core, const std::function<void(RowImage&)>& draw,
            const RowImage& orientation) {
  const auto t = MakeTemplate({core});
  return ClassifyPattern(zentrova_test::ValueOf(t), Skeleton(draw), orientation,
                         zentrova_test::StageWorkspace());
}

// Ridges around a core at (140, 160) pointing up (direction 90), except where
// noted; the ridge in front of it lies 20 pixels up.
struct Pattern {
  const char* name;
  int direction;
  std::function<void(RowImage&)> draw;
  int expected;
};

const Pattern kPatterns[] = {
    {"ridge across the core, out on both sides", 90,
     [](RowImage& s) { DrawRow(s, kCy - kRadius, 10, 270); }, 2},
    {"same, core pointing right", 0, [](RowImage& s) { DrawColumn(s, kCx + kRadius, 10, 310); }, 2},
    {"closed ridge around the core", 90, [](RowImage& s) { DrawCircle(s, kCx, kCy, kRadius); }, 1},
    {"loop opening to the right", 90,
     [](RowImage& s) {
       DrawCircle(s, kCx, kCy, kRadius, [](int x, int) { return x <= 0; });
       DrawRow(s, kCy - kRadius, kCx, 270);
       DrawRow(s, kCy + kRadius, kCx, 270);
     },
     3},
    {"loop opening to the left", 90,
     [](RowImage& s) {
       DrawCircle(s, kCx, kCy, kRadius, [](int x, int) { return x >= 0; });
       DrawRow(s, kCy - kRadius, 10, kCx);
       DrawRow(s, kCy + kRadius, 10, kCx);
     },
     4},
    {"loop opening to the right whose ridge turns down past the print", 90,
     [](RowImage& s) {
       DrawCircle(s, kCx, kCy, kRadius, [](int x, int) { return x <= 0; });
       DrawRow(s, kCy - kRadius, kCx, 251);
       DrawColumn(s, 252, kCy - kRadius + 1, kCy - kRadius + 12);
       DrawRow(s, kCy + kRadius, kCx, 270);
     },
     0},
    // The start is looked for 6..29 pixels in front of the core, each place
    // with the 3 x 3 square around it.
    {"ridge across 5 pixels in front", 90, [](RowImage& s) { DrawRow(s, kCy - 5, 10, 270); }, 2},
    {"ridge across 4 pixels in front", 90, [](RowImage& s) { DrawRow(s, kCy - 4, 10, 270); }, 0},
    {"ridge across 30 pixels in front", 90, [](RowImage& s) { DrawRow(s, kCy - 30, 10, 270); }, 2},
    {"ridge across 31 pixels in front", 90, [](RowImage& s) { DrawRow(s, kCy - 31, 10, 270); }, 0},
    // The one ridge pixel near the forward line is a ridge ending, which is
    // no start; taken as one, the trace to the left would jump up to the
    // ridge 45 pixels in front and leave the print.
    {"ridge ending right in front of the core", 90,
     [](RowImage& s) {
       DrawRow(s, kCy - kRadius, 10, kCx - 3);
       DrawRow(s, kCy - kRadius, kCx - 1, 270);
       DrawRow(s, kCy - 45, 10, kCx - 1);
     },
     0},
    {"ridge ending within reach of the start", 90,
     [](RowImage& s) { DrawRow(s, kCy - kRadius, 10, 180); }, 0},
    {"ridge ending next to an outer ridge that goes on", 90,
     [](RowImage& s) {
       DrawRow(s, kCy - kRadius, 10, 180);
       DrawRow(s, kCy - kRadius - 8, 170, 270);
     },
     2},
};

TEST(ClassifyPattern, SyntheticPatterns) {
  const RowImage orientation = PrintArea();
  for (const Pattern& p : kPatterns)
    EXPECT_EQ(ClassOf({kCx, kCy, p.direction}, p.draw, orientation), p.expected) << p.name;
}

TEST(ClassifyPattern, SkeletonIsLeftAsItCame) {
  const RowImage orientation = PrintArea();
  for (const Pattern& p : kPatterns) {
    const RowImage skeleton = Skeleton(p.draw);
    const RowImage original = Skeleton(p.draw);
    const auto t = MakeTemplate({{kCx, kCy, p.direction}});
    ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                    zentrova_test::StageWorkspace());
    EXPECT_TRUE(
        std::equal(skeleton.data(), skeleton.data() + kImageWidth * kImageHeight, original.data()))
        << p.name;
  }
}

TEST(ClassifyPattern, CoresDecideWhichPointsAreTraced) {
  const RowImage orientation = PrintArea();
  const RowImage across = Skeleton(kPatterns[0].draw);
  const RowImage closed = Skeleton(kPatterns[2].draw);
  struct Case {
    const char* name;
    const RowImage& skeleton;
    std::vector<PointSpec> singular;
    int expected;
  } cases[] = {
      {"no singular point", across, {}, 0},
      {"only points without direction", across, {{kCx, kCy, -1}, {100, 100, -1}}, 0},
      {"a delta before the core", across, {{100, 100, -1}, {kCx, kCy, 90}}, 2},
      {"two cores: opposite sides do not count", across, {{kCx, kCy, 90}, {kCx, 250, 0}}, 0},
      // The first core's forward line leaves the margin before any ridge.
      {"two cores: a loop around the second", closed, {{kCx, 20, 90}, {kCx, kCy, 90}}, 1},
  };
  for (const Case& c : cases) {
    const auto t = MakeTemplate(c.singular);
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), c.skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              c.expected)
        << c.name;
  }
}

// The ridge in front of the core (start (139, 140)) runs left out of the
// print; to the right it meets a branch at (170, 140) whose down arm runs
// into a patch of background at (176..184, 146..154), within the tracer's
// radius of 76 pixels of the start, so that a trace taking it is lost (0),
// while one staying up or straight leaves the print on the right (2).
TEST(ClassifyPattern, TraceStepTiesGoToTheFirstCandidateAndNeverToAWeakerOne) {
  RowImage orientation = PrintArea();
  for (int y = 146; y <= 154; ++y)
    for (int x = 176; x <= 184; ++x) orientation.At(x, y) |= kBackgroundBit;
  const auto down_arm = [](RowImage& s) {
    for (int k = 1; k <= 10; ++k) Plot(s, 170 + k, 140 + k);
  };
  const struct {
    const char* name;
    std::function<void(RowImage&)> draw;
  } cases[] = {
      // Up-right and down-right continue the travel equally well: the
      // first in column-then-row order, up, is taken.
      {"a symmetric fork",
       [&](RowImage& s) {
         DrawRow(s, kCy - kRadius, 10, 170);
         for (int k = 1; k <= 10; ++k) Plot(s, 170 + k, 140 - k);
         DrawRow(s, 130, 181, 270);
         down_arm(s);
       }},
      // Straight on scores higher than the down arm, which lies farther
      // from where the trace came from.
      {"a side branch off a straight ridge",
       [&](RowImage& s) {
         DrawRow(s, kCy - kRadius, 10, 270);
         down_arm(s);
       }},
  };
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), Skeleton(c.draw), orientation,
                              zentrova_test::StageWorkspace()),
              2)
        << c.name;
}

// A trace that meets background exactly 76 pixels (the radius) from its
// start (139, 140) is lost; one pixel farther it has left the core.
TEST(ClassifyPattern, BackgroundAtTheRadiusIsStillNearTheStart) {
  const RowImage skeleton = Skeleton([](RowImage& s) { DrawRow(s, kCy - kRadius, 10, 270); });
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& [notch, expected] : {std::pair{139 + 76, 0}, std::pair{139 + 77, 2}}) {
    RowImage orientation = PrintArea();
    for (int y = 130; y <= 150; ++y)
      for (int x = notch; x < kImageWidth; ++x) orientation.At(x, y) |= kBackgroundBit;
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              expected)
        << "background from column " << notch;
  }
}

// The forward trace from the start (139, 140) dead-ends at (160, 140). It
// counts ridge pixels on the 100 pixels to the right (lone pixels on row
// 140) and, when at most two and the edge is not reached, on the 100 below
// (lone pixels in column 160): fewer than three there, and it is lost (0).
// Otherwise it looks up the jump line, 0..29 pixels with a 3 x 3 square
// around each, for the upper ridge; found, it goes on out of the print on
// the right (2), else it is lost.
TEST(ClassifyPattern, ADeadEndJumpsOnlyWithRidgeAroundAndWithinReach) {
  const struct {
    int upper_row, across, below, expected;
  } cases[] = {
      {120, 0, 2, 0}, {120, 0, 3, 2}, {120, 2, 2, 0},
      {120, 3, 2, 2}, {110, 0, 3, 2},  // found around offset 29
      {109, 0, 3, 0},                  // would need offset 30
  };
  const RowImage orientation = PrintArea();
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& c : cases) {
    const RowImage skeleton = Skeleton([&](RowImage& s) {
      DrawRow(s, kCy - kRadius, 10, 160);
      DrawRow(s, c.upper_row, 150, 270);
      for (int i = 0; i < c.across; ++i) Plot(s, 200 + 20 * i, kCy - kRadius);
      for (int i = 0; i < c.below; ++i) Plot(s, 160, 150 + 10 * i);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              c.expected)
        << "upper ridge on row " << c.upper_row << ", " << c.across << " across, " << c.below
        << " below";
  }
}

// A dead end at (200, 170), level with the point 10 pixels behind the core
// (140, 170): the jump line, square to the travel, is taken as it first
// points, down, and only a ridge below is reached.
TEST(ClassifyPattern, ADeadEndLevelWithTheBackPointJumpsDown) {
  const RowImage orientation = PrintArea();
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& [other_row, expected] : {std::pair{190, 2}, std::pair{150, 0}}) {
    const RowImage skeleton = Skeleton([other_row = other_row](RowImage& s) {
      DrawRow(s, kCy - kRadius, 10, 180);
      DrawColumn(s, 180, kCy - kRadius + 1, 170);
      DrawRow(s, 170, 181, 200);
      DrawRow(s, other_row, 190, 270);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              expected)
        << "other ridge on row " << other_row;
  }
}

// Both traces leave the print on the right: the forward one along row 140
// at column 251, the other round by the left and back along row 140 - gap,
// where the print ends at column `other_out`. Ends at most 4 pixels apart on
// both axes are one end and decide nothing (0). Farther apart, the ridge at
// the forward end is followed: two pixels or more running across the core's
// axis make a loop opening to the right (3).
TEST(ClassifyPattern, EndsOnOneSideMustBeApartAndOnARidgeAcrossTheAxis) {
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  const struct {
    int gap, forward_ridge_end, other_out, expected;
  } cases[] = {{4, 270, 251, 0}, {5, 270, 251, 3}, {5, 253, 251, 3},
               {5, 252, 251, 0}, {4, 270, 247, 0}, {4, 270, 246, 3}};
  for (const auto& c : cases) {
    RowImage orientation = PrintArea();
    for (int x = c.other_out; x < kImageWidth; ++x)
      orientation.At(x, kCy - kRadius - c.gap) |= kBackgroundBit;
    const RowImage skeleton = Skeleton([&](RowImage& s) {
      DrawRow(s, kCy - kRadius, 130, c.forward_ridge_end);
      DrawColumn(s, 130, 100, kCy - kRadius - 1);
      DrawRow(s, 100, 131, 200);
      DrawColumn(s, 200, 101, kCy - kRadius - c.gap);
      DrawRow(s, kCy - kRadius - c.gap, 201, 270);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              c.expected)
        << "ends " << c.gap << " rows apart, forward ridge to column " << c.forward_ridge_end
        << ", other end at column " << c.other_out;
  }
}

// A ridge across the image, one trace leaving it on each side: a trace ends
// at the first pixel outside columns and rows 3..W-3 / 3..H-3, and that end
// lies 77 pixels from the start (2 on both sides) or, the core one pixel
// nearer the edge, 76 (lost, 0). The print covers the whole image.
TEST(ClassifyPattern, ATraceEndsAtTheFirstPixelPastTheMargin) {
  const RowImage orientation = Filled(60);
  const RowImage across_row = Skeleton([](RowImage& s) { DrawRow(s, 140, 0, kImageWidth - 1); });
  const RowImage down_column =
      Skeleton([](RowImage& s) { DrawColumn(s, 160, 0, kImageHeight - 1); });
  // Cores pointing up start at (x - 1, 140); cores pointing right at (160, y - 1).
  const struct {
    const char* edge;
    PointSpec core;
    const RowImage& skeleton;
    int expected;
  } cases[] = {
      {"left, start 77 from column 2", {80, 160, 90}, across_row, 2},
      {"left, start 76 from column 2", {79, 160, 90}, across_row, 0},
      {"right, start 77 from column 278", {202, 160, 90}, across_row, 2},
      {"right, start 76 from column 278", {203, 160, 90}, across_row, 0},
      {"top, start 77 from row 2", {140, 80, 0}, down_column, 2},
      {"top, start 76 from row 2", {140, 79, 0}, down_column, 0},
      {"bottom, start 77 from row 318", {140, 242, 0}, down_column, 2},
      {"bottom, start 76 from row 318", {140, 243, 0}, down_column, 0},
  };
  for (const auto& c : cases) {
    const auto t = MakeTemplate({c.core});
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), c.skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              c.expected)
        << c.edge;
  }
}

// The forward trace from the start (139, 140) dead-ends where nothing
// around lets it jump. The end is judged from the start: lost within 76
// pixels of it, else away (2). Far from the image centre (more than 105
// columns or 120 rows off it) it is judged from the point behind the core
// instead, even when the dead end is nearer the start. The cores: (140, 160)
// pointing up, or as given.
TEST(ClassifyPattern, ADeadEndIsJudgedFromTheStartUnlessFarFromTheCentre) {
  const RowImage orientation = PrintArea();
  // Right from the start along row 80 and up column 179 to `row`.
  const auto up_to_row = [](int row) {
    return [row](RowImage& s) {
      DrawRow(s, 80, 10, 179);
      DrawColumn(s, 179, row, 79);
    };
  };
  // Right from the start along row 140 to `column` and up it to row 100.
  const auto right_to_column = [](int column) {
    return [column](RowImage& s) {
      DrawRow(s, 140, 10, column);
      DrawColumn(s, column, 100, 139);
    };
  };
  const struct {
    const char* name;
    PointSpec core;
    std::function<void(RowImage&)> draw;
    int expected;
  } cases[] = {
      // (150, 240): 101 from the start, 71 from the back point (140, 170).
      {"dead end below the core",
       {kCx, kCy, 90},
       [](RowImage& s) {
         DrawRow(s, 140, 10, 200);
         DrawColumn(s, 200, 141, 240);
         DrawRow(s, 240, 150, 199);
       },
       2},
      // Core (140, 100), start (139, 80), back point (140, 110): a dead end
      // at row 40, 120 rows above the centre, 57 from the start and 80 from
      // the back point; one row higher it is far.
      {"dead end 120 rows off the centre", {kCx, 100, 90}, up_to_row(40), 0},
      {"dead end 121 rows off the centre", {kCx, 100, 90}, up_to_row(39), 2},
      // Core (200, 160), start (199, 140), back point (200, 170): a dead end
      // at column 245, 105 columns right of the centre, 61 from the start and
      // 83 from the back point; one column farther right it is far.
      {"dead end 105 columns off the centre", {200, kCy, 90}, right_to_column(245), 0},
      {"dead end 106 columns off the centre", {200, kCy, 90}, right_to_column(246), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassOf(c.core, c.draw, orientation), c.expected) << c.name;
}

// The forward trace runs right from the start (139, 140) and down column
// 170 to a dead end at (170, 200). Travelling straight down, it counts the
// ridge pixels on the row to its right: three (a ridge down column 185 and
// two lone pixels) let it jump there and leave the print at the bottom (2);
// the same pixels on its left are not counted, and with nothing below it is
// lost (0).
TEST(ClassifyPattern, ADeadEndTravellingStraightDownCountsTheRowToItsRight) {
  const RowImage orientation = PrintArea();
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& [side, expected] : {std::pair{1, 2}, std::pair{-1, 0}}) {
    const RowImage skeleton = Skeleton([side = side](RowImage& s) {
      DrawRow(s, 140, 10, 170);
      DrawColumn(s, 170, 141, 200);
      DrawColumn(s, 170 + 15 * side, 150, 300);
      Plot(s, 170 + 30 * side, 200);
      Plot(s, 170 + 45 * side, 200);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              expected)
        << (side > 0 ? "ridge pixels on the right" : "ridge pixels on the left");
  }
}

// The forward trace from the start (139, 153) of the core (140, 160) runs
// right, down column 149 and back left along row 167, dipping once to row
// 168, two pixels from the point behind the core (140, 170). There it is
// lost (0) only after more than 30 steps: at step 30 (dip at column 142) it
// goes on, and both traces leave the print on the left, the forward end
// lower, on a ridge running along the axis: a loop opening to the left (4).
TEST(ClassifyPattern, PassingTheBackPointIsJudgedOnlyAfterThirtySteps) {
  const RowImage orientation = PrintArea();
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& [dip, expected] : {std::pair{142, 4}, std::pair{141, 0}}) {
    const RowImage skeleton = Skeleton([dip = dip](RowImage& s) {
      DrawRow(s, 153, 0, 149);
      DrawColumn(s, 149, 154, 166);
      DrawRow(s, 167, 0, 148);
      s.At(dip, 167) = 255;
      Plot(s, dip, 168);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              expected)
        << "dip at column " << dip;
  }
}

// The forward trace runs right from the start (139, 140), down column 170
// behind the core (first behind at (30, 1) from the back point (140, 170))
// and round to column x, back up in front of the core on the same side. It
// has grown by IntSqrt of the squared distances from the back point: by 5
// at column 175 it is lost (0), by 6 at column 176 it has left the core (2).
TEST(ClassifyPattern, ATraceBackInFrontOnItsOwnSideMustHaveGrownBySix) {
  const RowImage orientation = PrintArea();
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  for (const auto& [x, expected] : {std::pair{175, 0}, std::pair{176, 2}}) {
    const RowImage skeleton = Skeleton([x = x](RowImage& s) {
      DrawRow(s, 140, 10, 170);
      DrawColumn(s, 170, 141, 175);
      DrawRow(s, 175, 171, x);
      DrawColumn(s, x, 100, 174);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              expected)
        << "back up column " << x;
  }
}

// A core at (100, 160) pointing at 5 degrees (cosine 1020, sine 89 in
// 1/1024), back point (91, 160). The forward trace runs down column 120 and
// round into background at (240, 147): (147 - 160) x 1020 + (240 - 91) x 89
// is exactly 1, the least that counts as the lower side. The other trace
// leaves at the top, on the upper side: opposite sides, 2.
TEST(ClassifyPattern, AnEndOneUnitBelowTheBackPointsLevelIsOnTheLowerSide) {
  RowImage orientation = PrintArea();
  orientation.At(240, 147) |= kBackgroundBit;
  const RowImage skeleton = Skeleton([](RowImage& s) {
    DrawColumn(s, 120, 10, 200);
    DrawRow(s, 200, 121, 240);
    DrawColumn(s, 240, 147, 199);
  });
  const auto t = MakeTemplate({{100, kCy, 5}});
  EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                            zentrova_test::StageWorkspace()),
            2);
}

// A core pointing at 22 degrees (cosine 949, sine 384 in 1/1024): the
// forward trace starts at (161, 151) as if it had arrived along 8 x (384,
// 949) / 1024, travel (3, 7), which makes the diagonal down-right (out of
// the print, 2) a better step than straight down (into background 19 pixels
// on, 0). The other trace leaves at the top: opposite sides, 2.
TEST(ClassifyPattern, TheStartIsReachedAlongEightTimesTheSideVector) {
  RowImage orientation = PrintArea();
  for (int y = 170; y <= 175; ++y)
    for (int x = 155; x <= 167; ++x) orientation.At(x, y) |= kBackgroundBit;
  const RowImage skeleton = Skeleton([](RowImage& s) {
    DrawColumn(s, 161, 10, 180);
    for (int k = 1; k <= 100; ++k) Plot(s, 161 + k, 151 + k);
  });
  const auto t = MakeTemplate({{kCx, kCy, 22}});
  EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                            zentrova_test::StageWorkspace()),
            2);
}

// After a jump the trace probes back towards the ridge it left, once, at
// the 21st step: here the forward trace dead-ends at (160, 140), jumps up to
// row 110 and is at (180, 110) then. The probe looks at the 3 x 3 squares at
// 0..29 pixels down and takes the first ridge pixel with more than one ridge
// neighbour; the ridges it can reach run into background within 76 pixels
// of the start (lost, 0), while row 110 leaves the print (2).
TEST(ClassifyPattern, AJumpProbesBackOnceAtTheTwentyFirstStep) {
  RowImage orientation = PrintArea();
  for (int y = 135; y <= 145; ++y)
    for (int x = 190; x <= 250; ++x) orientation.At(x, y) |= kBackgroundBit;
  for (int y = 85; y <= 95; ++y)
    for (int x = 175; x <= 187; ++x) orientation.At(x, y) |= kBackgroundBit;
  const auto t = MakeTemplate({{kCx, kCy, 90}});
  const struct {
    const char* name;
    std::function<void(RowImage&)> draw;
    int expected;
  } cases[] = {
      {"nothing below", [](RowImage&) {}, 2},
      // Interior pixels of row 140 from column 179 on: (179, 140) heads the
      // probe's square at offset 29; at the 20th step it would be (178, 140),
      // an end with one neighbour.
      {"the old row resumes at column 178", [](RowImage& s) { DrawRow(s, 140, 178, 200); }, 0},
      {"a row one lower, offset 30", [](RowImage& s) { DrawRow(s, 141, 170, 200); }, 2},
      // A branch at (180, 109), beside the trace, is found at offset 0.
      {"a branch beside the trace",
       [](RowImage& s) {
         Plot(s, 180, 109);
         DrawColumn(s, 181, 90, 108);
       },
       0},
  };
  for (const auto& c : cases) {
    const RowImage skeleton = Skeleton([&](RowImage& s) {
      DrawRow(s, 140, 10, 160);
      DrawRow(s, 110, 150, 270);
      for (int i = 0; i < 3; ++i) Plot(s, 160, 150 + 10 * i);
      c.draw(s);
    });
    EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                              zentrova_test::StageWorkspace()),
              c.expected)
        << c.name;
  }
}

// The print covers the whole image. A core at (1, 160) pointing at 80
// degrees: the forward line starts outside the margin (column 2 at 6
// pixels) and re-enters it (column 3 from 12 pixels), but the search stops
// where it first lies outside; searched on, it would start on row 140 and
// find a ridge leaving on both sides (2).
TEST(ClassifyPattern, TheStartSearchStopsAtTheFirstPlaceOutsideTheMargin) {
  const RowImage skeleton = Skeleton([](RowImage& s) {
    DrawRow(s, 140, 5, kImageWidth - 1);
    DrawColumn(s, 5, 0, 139);
  });
  const auto t = MakeTemplate({{1, kCy, 80}});
  EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, Filled(60),
                            zentrova_test::StageWorkspace()),
            0);
}

// The print covers the whole image. The forward trace from the start
// (139, 20) of the core (140, 40) dead-ends at (214, 20), 75 pixels on, a
// listed minutia (so it may jump although far from the centre). The jump
// line points up and leaves the margin at offset 18, before the ridge on
// row 1: the jump fails and the trace is lost (0); had it gone on and landed
// there, it would have ended 77 pixels from the start (2).
TEST(ClassifyPattern, AJumpStopsAtTheMargin) {
  const RowImage skeleton = Skeleton([](RowImage& s) {
    DrawRow(s, 20, 0, 214);
    DrawRow(s, 1, 200, 230);
  });
  const auto t = MakeTemplate({{kCx, 40, 90}}, {{214, 20, 0}});
  EXPECT_EQ(ClassifyPattern(zentrova_test::ValueOf(t), skeleton, Filled(60),
                            zentrova_test::StageWorkspace()),
            0);
}

// Sides, projections and angles exactly at their bounds, each on a core at
// (140, 160) in the print area.
TEST(ClassifyPattern, SidesProjectionsAndAnglesAtTheirBounds) {
  const Pattern cases[] = {
      // The core (140, 160) points right; the ridge in front of it runs up out of
      // the print and down to row 160, then right out of the print at (251, 160),
      // level with the point behind the core (130, 160). An end on that level is
      // on the upper side, as the upward one is: both on one side make a loop
      // opening to the left (4), where opposite sides would make 2.
      {"an end level with the back point is on the upper side", 0,
       [](RowImage& s) {
         DrawColumn(s, 160, 0, kCy);
         DrawRow(s, kCy, 161, kImageWidth - 1);
       },
       4},
      // Relative to the back point (140, 170): the forward trace from the start
      // (139, 155) winds round to its 31st step at (-1, 3), where it is first seen
      // behind, and comes to the front at (-3, -1), exactly square to that: not
      // round the core, and grown by nothing, so lost (0). The other trace goes
      // round the core the other way and back (1); with two such traces the class
      // would be a loop round the core (1).
      {"a trace back in front square to where it went behind is not round the core", 90,
       [](RowImage& s) {
         DrawRow(s, 155, 110, 149);
         DrawColumn(s, 149, 156, 166);
         for (int k = 1; k <= 7; ++k) Plot(s, 149 - k, 166 + k);
         DrawRow(s, 173, 138, 141);
         DrawColumn(s, 137, 150, 172);
         DrawColumn(s, 110, 156, 200);
         DrawRow(s, 200, 111, 170);
         DrawColumn(s, 170, 150, 199);
       },
       0},
      // A core at 37 degrees: forward vector (818, -616) / 1024, back point
      // (133, 166). The forward trace from the start (150, 152) runs down column
      // 150, back up a diagonal to (136, 170), 3 right and 4 below the back point,
      // where its projection on the forward vector is exactly -10 / 1024 pixel,
      // and up column 137 out of the print. Only a projection below -10 puts a
      // trace behind the core, so it is never behind and leaves (2), as the other
      // trace does on the other side: 2.
      {"a projection of exactly minus ten is not behind the core", 37,
       [](RowImage& s) {
         DrawColumn(s, 150, 120, 184);
         for (int k = 0; k <= 13; ++k) Plot(s, 136 + k, 170 + k);
         DrawColumn(s, 137, 10, 169);
         DrawRow(s, 120, 151, 270);
       },
       2},
      // The same core at 37 degrees, back point (133, 166). The forward trace runs
      // down column 150 out of the print (2, below the back point). The other goes
      // up column 150, left along row 90 (behind the core from column 75 on), back
      // down a diagonal to (130, 162), 3 left and 4 above the back point, where its
      // projection on the forward vector is exactly +10 / 1024 pixel, and left
      // along row 163 out of the print. Only a projection above 10 brings it back
      // in front, so it is still behind there and leaves (2): opposite sides, 2.
      {"a projection of exactly ten is not back in front", 37,
       [](RowImage& s) {
         DrawColumn(s, 150, 90, 300);
         DrawRow(s, 90, 58, 149);
         for (int k = 0; k <= 71; ++k) Plot(s, 130 - k, 162 - k);
         DrawRow(s, 163, 10, 129);
       },
       2},
      // A core pointing at 12 degrees (cosine 1002, sine 213 in 1/1024), back
      // point (131, 162). Both traces leave the print at the bottom on the lower
      // side: the forward one down column 160, the other round by row 100 and
      // column 60. The ridge at the forward end then runs 8 steps right and 4 up,
      // at 75.3 degrees from the axis (213, 1002): within the bound (the squared
      // projection at least a sixteenth of the squared lengths' product), so the
      // loop opening to the right stands (3).
      {"a follow on ridge at the angle bound still makes a loop", 12,
       [](RowImage& s) {
         DrawColumn(s, 160, 100, 300);
         for (int k = 1; k <= 8; ++k) Plot(s, 160 + k, 291 - (k + 1) / 2);
         DrawRow(s, 100, 60, 159);
         DrawColumn(s, 60, 101, 300);
       },
       3},
  };
  for (const Pattern& p : cases)
    EXPECT_EQ(ClassOf({kCx, kCy, p.direction}, p.draw, PrintArea()), p.expected) << p.name;
}

// Noise skeletons, random orientation bytes and cores anywhere (also off the
// image): every read stays inside the images and every trace ends.
TEST(ClassifyPattern, NoiseInputsAreSafe) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-20, 300);
  std::uniform_int_distribution<int> direction(-1, 359);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RowImage skeleton = zentrova_test::RandomImage(kImageWidth, kImageHeight, seed);
    for (int i = 0; i < kImageWidth * kImageHeight; ++i)
      skeleton.data()[i] = skeleton.data()[i] < 90 ? 0 : 255;
    const RowImage orientation =
        zentrova_test::RandomOrientation(kImageWidth, kImageHeight, seed, 50);
    const auto t = MakeTemplate({{coordinate(random), coordinate(random), direction(random)},
                                 {coordinate(random), coordinate(random), direction(random)}},
                                {{coordinate(random), coordinate(random), 0}});
    const int pattern = ClassifyPattern(zentrova_test::ValueOf(t), skeleton, orientation,
                                        zentrova_test::StageWorkspace());
    EXPECT_GE(pattern, 0);
    EXPECT_LE(pattern, 4);
    SingularOutputArea area;
    std::copy(t.begin(), t.begin() + kSingularGroupSize, area.bytes.begin());
    EXPECT_GE(RidgeSpacing(skeleton, orientation, area), 0);
  }
}

TEST(AtMinutia, ExactPositionsWithinTheCount) {
  auto t = MakeTemplate({}, {{50, 60, 0}, {70, 80, 0}});
  EXPECT_EQ(AtMinutia(50, 60, zentrova_test::ValueOf(t)), 1);
  EXPECT_EQ(AtMinutia(70, 80, zentrova_test::ValueOf(t)), 1);
  EXPECT_EQ(AtMinutia(51, 60, zentrova_test::ValueOf(t)), 0);
  WriteInt16(t.data(), kMinutiaCountOffset, 1);
  EXPECT_EQ(AtMinutia(70, 80, zentrova_test::ValueOf(t)), 0);
}

}  // namespace
}  // namespace zentrova
