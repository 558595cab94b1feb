#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "extract/enhance/fill_white_islands.h"
#include "extract/enhance/majority_filter_3x3.h"
#include "extract/enhance/whiten_background.h"
#include "extract/extract_types.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;
using zentrova_test::FromAscii;

TEST(MajorityFilter3x3, WhiteNeedsFiveOfNine) {
  // The centre's block holds the drawn white pixels ('#'); its outer ring is
  // black so only the centre is voted on a known block.
  struct Case {
    std::vector<std::string> rows;
    uint8_t centre;
  } cases[] = {
      {{".....", ".###.", ".#...", ".....", "....."}, 0},    // 4 white
      {{".....", ".###.", ".##..", ".....", "....."}, 255},  // 5 white
      {{".....", ".....", "..#..", ".....", "....."}, 0},    // lone white pixel
      {{".....", ".###.", ".#.#.", ".###.", "....."}, 255},  // lone black pixel
  };
  for (const Case& c : cases) {
    RowImage image = FromAscii(c.rows, 255, 0);
    MajorityFilter3x3(image, zentrova_test::StageWorkspace());
    EXPECT_EQ(image.At(2, 2), c.centre) << c.rows[1] << "/" << c.rows[2] << "/" << c.rows[3];
  }
}

TEST(MajorityFilter3x3, GrayBlocksSplitAtSum1152) {
  for (auto [gray, expected] : {std::pair{128, 255}, std::pair{127, 0}}) {
    RowImage image = Filled(uint8_t(gray), 5, 5);
    MajorityFilter3x3(image, zentrova_test::StageWorkspace());
    EXPECT_EQ(image.At(2, 2), expected) << gray;
  }
}

// Every output must come from the image as it was before the pass, whatever
// the pass has already rewritten above and to the left.
TEST(MajorityFilter3x3, VotesOnTheImageBeforeThePassAndWhitensTheBorder) {
  std::mt19937 random(7);
  RowImage image = Filled(0, 23, 17);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.At(x, y) = uint8_t(random() % 3 * 127);
  RowImage before = Filled(0, 23, 17);
  CopyRowImage(before, image);
  MajorityFilter3x3(image, zentrova_test::StageWorkspace());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      int expected = 255;
      if (x > 0 && y > 0 && x < image.width() - 1 && y < image.height() - 1) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += before.At(x + dx, y + dy);
        expected = sum >= 1152 ? 255 : 0;
      }
      ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
    }
  }
}

// A black ridge field 20 x 12 with one white region drawn by '#'.
RowImage Ridges(const std::vector<std::string>& rows) {
  return FromAscii(rows, 255, 0);
}

TEST(FillWhiteIslands, FillsRegionsOfAtMost32Pixels) {
  const std::vector<std::string> thirty_two = {
      "....................", "..########..........", "..########..........",
      "..########..........", "..########..........", "....................",
      "....................", "....................", "....................",
      "....................", "....................", "...................."};
  std::vector<std::string> thirty_three = thirty_two;
  thirty_three[5][5] = '#';
  for (auto [rows, expected] : {std::pair{thirty_two, 0}, std::pair{thirty_three, 255}}) {
    RowImage ridges = Ridges(rows);
    const RowImage orientation = Filled(0, 20, 12);
    FillWhiteIslands(orientation, ridges, zentrova_test::StageWorkspace());
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const int drawn = rows[y][x] == '#' ? expected : 0;
        ASSERT_EQ(ridges.At(x, y), drawn)
            << "region " << (expected ? 33 : 32) << " at " << x << "," << y;
      }
  }
}

// One row of white in a black field 40 wide: 32 pixels are an island, 33
// are not, and neither is a shorter run that reaches the last column.
TEST(FillWhiteIslands, ARunOfARowIsAnIslandUpTo32PixelsOffTheBorder) {
  struct Case {
    int from, length, expected;
  } cases[] = {{3, 32, 0}, {3, 33, 255}, {1, 32, 0}, {21, 19, 255}, {20, 19, 0}};
  for (const Case& c : cases) {
    RowImage ridges = Filled(0, 40, 5);
    for (int x = c.from; x < c.from + c.length; ++x) ridges.At(x, 2) = 255;
    FillWhiteIslands(Filled(0, 40, 5), ridges, zentrova_test::StageWorkspace());
    for (int x = c.from; x < c.from + c.length; ++x)
      ASSERT_EQ(ridges.At(x, 2), c.expected) << c.from << "+" << c.length << " at " << x;
  }
}

TEST(FillWhiteIslands, KeepsRegionsThatReachTheBorderOrStartOnBackground) {
  const std::vector<std::string> rows = {
      "#...................", "#...................", "........####......##",
      "........####........", "....................", "...................#",
      "....................", "..#.................", "....................",
      "....................", "....................", "...#................"};
  RowImage ridges = Ridges(rows);
  // The 8-pixel block is background: it starts no fill.
  RowImage orientation =
      FromAscii({"....................", "....................", "........####........",
                 "........####........", "....................", "....................",
                 "....................", "....................", "....................",
                 "....................", "....................", "...................."},
                kBackgroundBit, 0);
  FillWhiteIslands(orientation, ridges, zentrova_test::StageWorkspace());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool island = x == 2 && y == 7;  // the only speck away from border and background
      const int expected = rows[y][x] == '#' && !island ? 255 : 0;
      ASSERT_EQ(ridges.At(x, y), expected) << x << "," << y;
    }
}

TEST(FillWhiteIslands, RegionLeadingUpIntoAFailedFillStaysWhite) {
  // The upper region is too large; the lower speck joins it through the
  // pixel above its first row, so it is part of the large region, not an island.
  std::vector<std::string> rows(12, "....................");
  for (int y = 1; y <= 4; ++y) rows[y] = ".#########..........";
  rows[5] = "..#.................";
  rows[6] = "..##................";
  RowImage ridges = Ridges(rows);
  FillWhiteIslands(Filled(0, 20, 12), ridges, zentrova_test::StageWorkspace());
  EXPECT_EQ(ridges.At(2, 6), 255);
  EXPECT_EQ(ridges.At(3, 6), 255);
}

TEST(RidgeMapCleanup, LeavesOnlyBlackAndWhiteWithWhiteBackground) {
  std::mt19937 random(3);
  RowImage ridges = Filled(0, 40, 30);
  RowImage orientation = Filled(0, 40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      ridges.At(x, y) = uint8_t(random());
      orientation.At(x, y) = uint8_t(random() % 5 == 0 ? kBackgroundBit | 3 : 3);
    }
  MajorityFilter3x3(ridges, zentrova_test::StageWorkspace());
  FillWhiteIslands(orientation, ridges, zentrova_test::StageWorkspace());
  WhitenBackground(ridges, orientation);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t v = ridges.At(x, y);
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
      if (orientation.At(x, y) & kBackgroundBit) {
        ASSERT_EQ(v, 255) << x << "," << y;
      }
    }
}

// Every background pixel turns white, those on the last row and column too;
// foreground pixels keep their value.
TEST(WhitenBackground, WhitensTheBackgroundUpToTheLastRowAndColumn) {
  RowImage ridges = Filled(0, 40, 30);
  RowImage orientation = Filled(3, 40, 30);
  for (int y = 0; y < 30; ++y) orientation.At(39, y) |= kBackgroundBit;
  for (int x = 0; x < 40; ++x) orientation.At(x, 29) |= kBackgroundBit;
  orientation.At(0, 0) |= kBackgroundBit;
  WhitenBackground(ridges, orientation);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(ridges.At(x, y), (orientation.At(x, y) & kBackgroundBit) ? 255 : 0)
          << x << "," << y;
}

// The island fill taken literally: every white foreground pixel in scan order
// starts a breadth-first fill, undone when it fails.
void ReferenceFillWhiteIslands(const RowImage& orientation, RowImage& image) {
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if ((orientation.At(x, y) & kBackgroundBit) || image.At(x, y) != 255) continue;
      std::vector<std::pair<int, int>> list = {{y, x}};
      image.At(x, y) = 0;
      bool failed = false;
      for (size_t next = 0; next < list.size() && !failed; ++next) {
        const auto [r, c] = list[next];
        if (c < 1 || c > w - 2 || r < 1 || r > h - 2) {
          failed = true;
          break;
        }
        const std::pair<int, int> around[] = {{r - 1, c}, {r, c + 1}, {r + 1, c}, {r, c - 1}};
        for (const auto& [v, u] : around) {
          if (image.At(u, v) != 255) continue;
          if (v == r - 1 && r == y) {
            failed = true;
            break;
          }
          image.At(u, v) = 0;
          list.push_back({v, u});
        }
        failed = failed || list.size() > 32;
      }
      if (failed)
        for (const auto& [r, c] : list) image.At(c, r) = 255;
    }
}

// Random ridge maps from sparse specks to large valleys, with background
// pixels and gray values among them, one row word wide and several words
// wide (and rows of whole words), pixels drawn alone or mostly repeating the
// one to their left (long runs, some over the island limit or reaching the
// last column): the same result as the literal fill.
TEST(FillWhiteIslands, MatchesLiteralFillOnRandomMaps) {
  std::mt19937 random(9);
  for (const auto& [width, height, repeat_percent] :
       {std::tuple{45, 37, 0}, std::tuple{150, 33, 0}, std::tuple{64, 20, 0},
        std::tuple{128, 24, 85}, std::tuple{150, 33, 85}, std::tuple{70, 30, 95}}) {
    for (int white_percent : {10, 35, 50, 60, 75}) {
      for (int background_percent : {0, 15}) {
        RowImage ridges = Filled(0, width, height);
        RowImage orientation = Filled(0, width, height);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            const int roll = int(random() % 100);
            const bool repeat = x > 0 && int(random() % 100) < repeat_percent;
            ridges.At(x, y) = repeat                ? ridges.At(x - 1, y)
                              : roll < white_percent ? 255
                              : roll % 7 == 0        ? 128
                                                     : 0;
            if (int(random() % 100) < background_percent) orientation.At(x, y) = kBackgroundBit;
          }
        RowImage expected = Filled(0, width, height);
        std::copy_n(ridges.data(), width * height, expected.data());
        FillWhiteIslands(orientation, ridges, zentrova_test::StageWorkspace());
        ReferenceFillWhiteIslands(orientation, expected);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            ASSERT_EQ(ridges.At(x, y), expected.At(x, y))
                << width << " wide, " << white_percent << "% white, " << background_percent
                << "% background, at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
