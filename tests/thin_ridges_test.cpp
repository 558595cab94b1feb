#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "extract/enhance/thin_ridges.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::FromAscii;

// Comparing rows of text makes a failed expectation print the image. Any value but 0 becomes '.',
// so the comparison sees only black and not black.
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
  // Replaces the given rows of the blank image, which is 16 columns by 9 rows. A row passed in has
  // to be 16 characters long as well, to keep the image rectangular.
  auto draw = [&](std::vector<std::pair<int, std::string>> rows) {
    std::vector<std::string> image = blank;
    for (auto& [y, row] : rows) image[y] = row;
    return image;
  };
  // The expected images fix the exact pixels, not just a thin shape: the bar of two rows covers
  // columns 3 to 12 and keeps 4 to 11 of its lower row, while the bar of three keeps 5 to 12 of
  // its middle row. Shapes already one pixel wide must come back unchanged, ends included.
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
    ThinRidges(image, {.max_iterations = 12}, zentrova_test::StageWorkspace());
    EXPECT_EQ(ToAscii(image), c.after) << c.name;
  }
}

TEST(ThinRidges, NeverExaminesTheBorder) {
  // A solid black image: every inner pixel but the border may be peeled.
  RowImage image = FromAscii(std::vector<std::string>(8, "##########"));
  ThinRidges(image, {.max_iterations = 12}, zentrova_test::StageWorkspace());
  // Rows 0 and 7 and columns 0 and 9 are the edge of this 10 x 8 image. Pixels there lack some of
  // their eight neighbours, so they must stay black whatever happens inside.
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
  // A radius of 28 around (30, 30) reaches from 2 to 58, so the disc stays clear of the unexamined
  // border.
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 61; ++x)
      if ((x - 30) * (x - 30) + (y - 30) * (y - 30) <= 28 * 28) rows[y][x] = '#';
  // Draws the disc afresh for each limit, as thinning overwrites its input.
  auto black_after = [&](int limit) {
    RowImage image = FromAscii(rows);
    ThinRidges(image, {.max_iterations = limit}, zentrova_test::StageWorkspace());
    int black = 0;
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 61; ++x) black += image.At(x, y) == 0;
    return black;
  };
  // Both comparisons are strict, so the 12th and the 13th iteration must each still delete
  // something. A disc small enough to be finished by then would fail here.
  EXPECT_GT(black_after(11), black_after(12));
  EXPECT_GT(black_after(12), black_after(13));
  // Given enough iterations the disc ends in a skeleton with no 2 x 2 block.
  RowImage image = FromAscii(rows);
  ThinRidges(image, {.max_iterations = 100}, zentrova_test::StageWorkspace());
  for (int y = 0; y + 1 < 61; ++y)
    for (int x = 0; x + 1 < 61; ++x)
      ASSERT_FALSE(image.At(x, y) == 0 && image.At(x + 1, y) == 0 && image.At(x, y + 1) == 0 &&
                   image.At(x + 1, y + 1) == 0)
          << x << "," << y;
}

// Every code in one of four words of 64 lanes: the bitwise form of the
// table agrees with the table.
TEST(ThinRidges, DeletableLanesIsTheTable) {
  for (int word = 0; word < 4; ++word) {
    std::array<uint64_t, 8> neighbours{};
    // Spreads the codes over bit planes: neighbours[k] holds bit k of 64 codes, one per lane. In
    // word 1, lane 5 carries code 69 = 64 + 4 + 1, which sets bit 5 of neighbours[0],
    // neighbours[2] and neighbours[6].
    for (int lane = 0; lane < 64; ++lane)
      for (int k = 0; k < 8; ++k) neighbours[k] |= uint64_t(((word * 64 + lane) >> k) & 1) << lane;
    const uint64_t deletable = DeletableLanes(neighbours);
    for (int lane = 0; lane < 64; ++lane)
      EXPECT_EQ((deletable >> lane) & 1, kThinningTable[word * 64 + lane]) << word * 64 + lane;
  }
}

// Thinning written out pixel by pixel: a full copy of the image at the start
// of each sub-pass, the code bit by bit, row flags as described.
void ReferenceThin(RowImage& image, int max_iterations) {
  const int w = image.width(), h = image.height();
  // Neighbour k starts above the pixel and goes round clockwise, y growing downwards. The order
  // gives the bits of the code and so must be the one kThinningTable is indexed by.
  const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  // One flag per row for each of the two sub-passes. A row that loses nothing in a sub-pass is
  // skipped by that sub-pass from then on, even if the rows beside it change later, which can
  // affect the result.
  std::vector<uint8_t> settled[2] = {std::vector<uint8_t>(h), std::vector<uint8_t>(h)};
  for (int iteration = 0; iteration < max_iterations; ++iteration) {
    int deleted = 0;
    for (int pass = 0; pass < 2; ++pass) {
      // Negating both offsets turns the neighbourhood by 180 degrees, so one table serves both
      // sub-passes. A pixel whose only black neighbour is on its left has code 64 in the first and
      // 4 in the second.
      const int turn = pass == 0 ? 1 : -1;
      // Codes are read from this copy, so a deletion does not influence other pixels of the same
      // sub-pass. The second sub-pass takes a new copy and sees what the first one deleted.
      const std::vector<uint8_t> start(image.data(), image.data() + w * h);
      for (int y = 1; y < h - 1; ++y) {
        if (settled[pass][y]) continue;
        // Settled until a deletion below clears the flag again.
        settled[pass][y] = 1;
        for (int x = 1; x < w - 1; ++x) {
          if (start[y * w + x] != 0) continue;
          int code = 0;
          for (int k = 0; k < 8; ++k)
            if (start[(y + turn * dy[k]) * w + x + turn * dx[k]] == 0) code |= 1 << k;
          if (kThinningTable[code]) {
            image.At(x, y) = 255;
            ++deleted;
            settled[pass][y] = 0;
          }
        }
      }
    }
    if (deleted == 0) break;
  }
}

// Random ridge maps of several densities and shapes (including blobs that
// take many iterations and images only three pixels across) against the
// reference, with iteration limits below and above what they need.
TEST(ThinRidges, MatchesPixelByPixelReference) {
  struct Case {
    int width, height, black_percent, limit;
  } cases[] = {{40, 30, 50, 12}, {40, 30, 80, 12}, {40, 30, 95, 3},  {33, 41, 65, 100},
               {3, 20, 90, 12},  {20, 3, 90, 12},  {70, 50, 30, 12}, {281, 9, 75, 12},
               // Rows of exactly one, two and three words, and one bit past two.
               {64, 14, 70, 12}, {128, 12, 70, 12}, {192, 10, 60, 12}, {129, 16, 80, 12}};
  std::mt19937 random(5);
  for (const Case& c : cases) {
    RowImage image = zentrova_test::Filled(255, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (int(random() % 100) < c.black_percent) image.At(x, y) = 0;
    RowImage expected = zentrova_test::Filled(255, c.width, c.height);
    std::copy_n(image.data(), c.width * c.height, expected.data());
    ThinRidges(image, {.max_iterations = c.limit}, zentrova_test::StageWorkspace());
    ReferenceThin(expected, c.limit);
    EXPECT_EQ(ToAscii(image), ToAscii(expected)) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace zentrova
