#include <gtest/gtest.h>

#include "extract/enhance/thin_ridges.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::FromAscii;

std::vector<std::string> ToAscii(const RowImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height(); ++y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) row += image.At(x, y) == 0 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

struct ThinCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

TEST(ThinRidges, ThinsToKnownSkeletons) {
  const std::vector<std::string> blank(9, "................");
  auto draw = [&](std::vector<std::pair<int, std::string>> rows) {
    std::vector<std::string> image = blank;
    for (auto& [y, row] : rows) image[y] = row;
    return image;
  };
  const ThinCase cases[] = {
      {"bar of two rows", draw({{3, "...##########..."}, {4, "...##########..."}}),
       draw({{4, "....########...."}})},
      {"bar of three rows",
       draw({{3, "...##########..."}, {4, "...##########..."}, {5, "...##########..."}}),
       draw({{4, ".....########..."}})},
      {"isolated pixel", draw({{4, ".......#........"}}), draw({{4, ".......#........"}})},
      {"horizontal line", draw({{4, "..###########..."}}), draw({{4, "..###########..."}})},
      {"vertical line",
       draw({{2, ".....#.........."},
             {3, ".....#.........."},
             {4, ".....#.........."},
             {5, ".....#.........."},
             {6, ".....#.........."}}),
       draw({{2, ".....#.........."},
             {3, ".....#.........."},
             {4, ".....#.........."},
             {5, ".....#.........."},
             {6, ".....#.........."}})},
      {"diagonal line",
       draw({{1, "..#............."},
             {2, "...#............"},
             {3, "....#..........."},
             {4, ".....#.........."},
             {5, "......#........."},
             {6, ".......#........"}}),
       draw({{1, "..#............."},
             {2, "...#............"},
             {3, "....#..........."},
             {4, ".....#.........."},
             {5, "......#........."},
             {6, ".......#........"}})},
  };
  for (const ThinCase& c : cases) {
    RowImage image = FromAscii(c.before);
    ThinRidges(image, 12);
    EXPECT_EQ(ToAscii(image), c.after) << c.name;
  }
}

TEST(ThinRidges, NeverExaminesTheBorder) {
  // A solid black image: every inner pixel but the border may be peeled.
  RowImage image = FromAscii(std::vector<std::string>(8, "##########"));
  ThinRidges(image, 12);
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(image.At(x, 0), 0);
    EXPECT_EQ(image.At(x, 7), 0);
  }
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(image.At(0, y), 0);
    EXPECT_EQ(image.At(9, y), 0);
  }
}

TEST(ThinRidges, StopsAtTheIterationLimit) {
  // A thick disc needs many iterations; each extra one it may run peels more.
  std::vector<std::string> rows(61, std::string(61, '.'));
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 61; ++x)
      if ((x - 30) * (x - 30) + (y - 30) * (y - 30) <= 28 * 28) rows[y][x] = '#';
  auto black_after = [&](int limit) {
    RowImage image = FromAscii(rows);
    ThinRidges(image, limit);
    int black = 0;
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 61; ++x) black += image.At(x, y) == 0;
    return black;
  };
  EXPECT_GT(black_after(11), black_after(12));
  EXPECT_GT(black_after(12), black_after(13));
  // Given enough iterations the disc ends in a skeleton with no 2 x 2 block.
  RowImage image = FromAscii(rows);
  ThinRidges(image, 100);
  for (int y = 0; y + 1 < 61; ++y)
    for (int x = 0; x + 1 < 61; ++x)
      ASSERT_FALSE(image.At(x, y) == 0 && image.At(x + 1, y) == 0 && image.At(x, y + 1) == 0 &&
                   image.At(x + 1, y + 1) == 0)
          << x << "," << y;
}

}  // namespace
}  // namespace zentrova
