#include "extract/minutiae/filter_minutiae.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "extract/minutiae/compact_minutiae.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/drop_facing_bifurcations.h"
#include "extract/minutiae/minutia_anisotropy.h"
#include "image/integer_math.h"
#include "skeleton_drawing.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;
using zentrova_test::Minutia;

MinutiaList ListOf(const std::vector<MinutiaEntry>& entries) {
  MinutiaList list;
  list.count = int(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) list.entries[i] = entries[i];
  return list;
}

// Runs the filter on a full-size all-foreground image without singular points.
void Filter(MinutiaList& list) {
  FilterMinutiae(list, Filled(0), SingularList{});
}

TEST(FilterMinutiae, MarksCrowdsOfMoreThanFiveNeighbours) {
  // Points of a 10 x 10 square, each far enough from the next to keep the
  // close-pair rule out: all pairwise distances are below 15.
  const int points[7][2] = {{100, 100}, {109, 100}, {100, 109}, {109, 109},
                            {104, 104}, {100, 104}, {109, 104}};
  for (const int n : {6, 7}) {
    std::vector<MinutiaEntry> entries;
    for (int i = 0; i < n; ++i) entries.push_back(Minutia(points[i][0], points[i][1], 45));
    MinutiaList list = ListOf(entries);
    Filter(list);
    for (int i = 0; i < n; ++i) {
      if (n == 7) {
        EXPECT_EQ(list.entries[i].direction, kCrowdedMinutia) << i;
      } else {
        EXPECT_NE(list.entries[i].direction, kCrowdedMinutia) << i;
      }
    }
  }
}

TEST(FilterMinutiae, CrowdingCountsMarkedEntriesToo) {
  std::vector<MinutiaEntry> entries;
  for (int i = 0; i < 7; ++i) entries.push_back(Minutia(100 + 2 * i, 150, i < 3 ? -20 : 90));
  MinutiaList list = ListOf(entries);
  Filter(list);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(list.entries[i].direction, kCrowdedMinutia) << i;
}

// The second entry sits at (100 + dx, 100 + dy) from the first.
TEST(FilterMinutiae, MarksImplausibleClosePairs) {
  struct Case {
    int dx, dy, first, second;
    bool marked;
  } cases[] = {
      {4, 0, 0, 90, true},    // close and perpendicular
      {4, 0, 0, 45, false},   // t = 45: neither rule
      {5, 0, 0, 90, false},   // squared distance 25 is not close enough
      {6, 0, 0, 180, true},   // opposite, on the first one's line
      {0, 6, 0, 180, false},  // opposite, side by side
      {8, 0, 0, 180, true},   // squared distance 64 still compared
      {8, 1, 0, 180, false},  // 65 is not
      {6, 0, 45, 20, true},   // only the second one's line is close enough
      {6, 0, 50, 70, false},  // neither line is
      {-6, 0, 180, 0, true},
  };
  for (const Case& c : cases) {
    MinutiaList list =
        ListOf({Minutia(100, 100, c.first), Minutia(100 + c.dx, 100 + c.dy, c.second)});
    Filter(list);
    const int expected_first = c.marked ? kClosePairMinutia : c.first;
    const int expected_second = c.marked ? kClosePairMinutia : c.second;
    EXPECT_EQ(list.entries[0].direction, expected_first) << c.dx << "," << c.dy;
    EXPECT_EQ(list.entries[1].direction, expected_second) << c.dx << "," << c.dy;
  }
}

// Once marked, an entry is not compared again: the third entry, close and
// perpendicular to the first two, stays.
TEST(FilterMinutiae, AMarkedPairIsNotComparedAgain) {
  MinutiaList list = ListOf({Minutia(100, 100, 0), Minutia(103, 100, 90), Minutia(100, 103, 90)});
  Filter(list);
  EXPECT_EQ(list.entries[0].direction, kClosePairMinutia);
  EXPECT_EQ(list.entries[1].direction, kClosePairMinutia);
  EXPECT_EQ(list.entries[2].direction, 90);
}

// Direction 0 is a direction like any other (only negative values are
// marks), as the first and as the second of a pair: pairs form in list order.
TEST(FilterMinutiae, AnEntryPointingAtZeroDegreesPairsInListOrder) {
  struct Case {
    std::vector<MinutiaEntry> entries;
    std::vector<int> directions;
  } cases[] = {
      // The first, at 0 degrees, takes the third before the second can.
      {{Minutia(100, 100, 0), Minutia(104, 104, 180), Minutia(104, 100, 90)},
       {kClosePairMinutia, 180, kClosePairMinutia}},
      // The first takes the second, at 0 degrees, before the third can.
      {{Minutia(100, 100, 90), Minutia(104, 100, 0), Minutia(100, 104, 180)},
       {kClosePairMinutia, kClosePairMinutia, 180}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    MinutiaList list = ListOf(cases[k].entries);
    Filter(list);
    for (size_t i = 0; i < cases[k].directions.size(); ++i)
      EXPECT_EQ(list.entries[i].direction, cases[k].directions[i])
          << "case " << k << " entry " << i;
  }
}

// The first and the last entries of the list are judged like the others:
// a crowd centre with six satellites that see only it and their two
// neighbours, and a pair that only the later entry's line makes close (its
// line holds the other within 39 degrees, the earlier one's does not).
TEST(FilterMinutiae, FirstAndLastEntriesAreJudgedToo) {
  const std::vector<MinutiaEntry> satellites = {
      Minutia(114, 100, 45), Minutia(107, 112, 45), Minutia(93, 112, 45),
      Minutia(86, 100, 45),  Minutia(93, 88, 45),   Minutia(107, 88, 45)};
  for (const bool centre_last : {false, true}) {
    std::vector<MinutiaEntry> entries = satellites;
    entries.insert(centre_last ? entries.end() : entries.begin(), Minutia(100, 100, 45));
    MinutiaList list = ListOf(entries);
    Filter(list);
    const int centre = centre_last ? 6 : 0;
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(list.entries[i].direction, i == centre ? kCrowdedMinutia : 45)
          << "centre last " << centre_last << " entry " << i;
  }
  const MinutiaEntry steep = Minutia(100, 100, 55), shallow = Minutia(108, 100, 30);
  for (const bool shallow_last : {false, true}) {
    MinutiaList list = shallow_last ? ListOf({steep, shallow}) : ListOf({shallow, steep});
    Filter(list);
    EXPECT_EQ(list.entries[0].direction, kClosePairMinutia) << shallow_last;
    EXPECT_EQ(list.entries[1].direction, kClosePairMinutia) << shallow_last;
  }
}

// Entries past the count are left over from earlier work and take no part.
TEST(FilterMinutiae, EntriesPastTheCountAreNotCompared) {
  MinutiaList list = ListOf({Minutia(100, 100, 0), Minutia(200, 200, 45), Minutia(104, 100, 90)});
  list.count = 2;
  Filter(list);
  EXPECT_EQ(list.entries[0].direction, 0);
  EXPECT_EQ(list.entries[1].direction, 45);
  EXPECT_EQ(list.entries[2].direction, 90);
}

TEST(FilterMinutiae, MarksMinutiaeNearBackgroundOrASingularPoint) {
  RowImage orientation = Filled(0);
  orientation.At(150, 100) |= kBackgroundBit;
  SingularList singular;
  singular.count = 1;
  singular.points[0] = {100, 200, 90, 1};
  struct Case {
    int x, y;
    bool marked;
  } cases[] = {
      {142, 100, true},   // 8 columns from the background pixel
      {141, 100, false},  // 9
      {158, 92, true},    // 8 right and 8 up: the square reaches it
      {107, 200, true},   // 7 from the singular point
      {108, 200, false},  // 8
      {100, 192, false},  // 8 above it
      {105, 205, true},   // squared distance 50
  };
  for (const Case& c : cases) {
    MinutiaList list = ListOf({Minutia(c.x, c.y, 10)});
    FilterMinutiae(list, orientation, singular);
    EXPECT_EQ(list.entries[0].direction, c.marked ? kNearBackgroundMinutia : 10)
        << c.x << "," << c.y;
  }
}

TEST(FilterMinutiae, MarksMinutiaeNearTheBorder) {
  const int w = kImageWidth, h = kImageHeight;
  struct Case {
    int x, y;
    bool dropped;
  } cases[] = {
      {7, 100, true}, {8, 100, false}, {w - 8, 100, false}, {w - 7, 100, true},
      {100, 7, true}, {100, 8, false}, {100, h - 8, false}, {100, h - 7, true},
  };
  for (const Case& c : cases) {
    MinutiaList list = ListOf({Minutia(c.x, c.y, 10)});
    Filter(list);
    EXPECT_EQ(list.entries[0].direction, c.dropped ? kDroppedMinutia : 10) << c.x << "," << c.y;
  }
  // The border rule also overwrites earlier marks.
  MinutiaList list = ListOf({Minutia(3, 100, -20)});
  Filter(list);
  EXPECT_EQ(list.entries[0].direction, kDroppedMinutia);
}

// The crowd and close-pair rules taken literally over every pair, with the
// root of each squared distance; on an all-foreground image far from any
// singular point the other rules only mark the border.
void ReferenceFilter(MinutiaList& list, int width, int height) {
  const int count = list.count;
  auto squared = [&](int a, int b) {
    const int64_t dx = list.entries[a].x - list.entries[b].x;
    const int64_t dy = list.entries[a].y - list.entries[b].y;
    return dx * dx + dy * dy;
  };
  for (int i = 0; i < count; ++i) {
    int neighbours = 0;
    for (int j = 0; j < count; ++j) neighbours += j != i && IntSqrt(squared(i, j)) < 15;
    if (neighbours > 5) list.entries[i].direction = kCrowdedMinutia;
  }
  auto along = [](int64_t dx, int64_t dy, int64_t m, int angle, int ratio) {
    const int64_t u = FixedTrig(angle, kCosine), v = FixedTrig(angle, kSine);
    const int64_t w = dx * u - dy * v;
    return ratio * m * (u * u + v * v) < 10 * w * w;
  };
  for (int b = 0; b < count; ++b)
    for (int j = 0; j < count && list.entries[b].direction >= 0; ++j) {
      MinutiaEntry& first = list.entries[b];
      MinutiaEntry& second = list.entries[j];
      if (j == b || second.direction < 0) continue;
      const int64_t m = squared(b, j);
      if (m > 64) continue;
      const int o = DegreeDifference(first.direction, second.direction);
      const int t = o > 90 ? o - 90 : 90 - o;
      const int64_t dx = first.x - second.x, dy = first.y - second.y;
      const bool close = (m < 25 && t < 28) || (t >= 60 && (along(dx, dy, m, first.direction, 6) ||
                                                            along(dx, dy, m, second.direction, 8)));
      if (!close) continue;
      first.direction = kClosePairMinutia;
      second.direction = kClosePairMinutia;
    }
  for (int i = 0; i < count; ++i) {
    MinutiaEntry& m = list.entries[i];
    if (m.y < 8 || m.y > height - 8 || m.x < 8 || m.x > width - 8) m.direction = kDroppedMinutia;
  }
}

// Full lists of entries in clusters, with a few at the extremes of the
// coordinate range, against the literal rules.
TEST(FilterMinutiae, MatchesLiteralRulesOnRandomLists) {
  std::mt19937 random(17);
  for (int spread : {6, 12, 30, 120}) {
    MinutiaList list;
    list.count = kMaxListedMinutiae;
    for (int i = 0; i < list.count; ++i) {
      const int centre_x = 40 + int(random() % 200), centre_y = 40 + int(random() % 240);
      list.entries[i] =
          Minutia(centre_x + int(random() % spread) - spread / 2,
                  centre_y + int(random() % spread) - spread / 2, int(random() % 400) - 40);
      if (i % 50 == 7) list.entries[i].x = i % 100 == 7 ? 32767 : -32768;
      if (i % 50 == 9) list.entries[i].y = -32768;
    }
    MinutiaList expected = list;
    Filter(list);
    ReferenceFilter(expected, kImageWidth, kImageHeight);
    for (int i = 0; i < list.count; ++i)
      ASSERT_EQ(list.entries[i].direction, expected.entries[i].direction)
          << "spread " << spread << " entry " << i;
  }
}

TEST(CompactMinutiae, KeepsDirectedEntriesInOrder) {
  MinutiaList list = ListOf({Minutia(1, 1, -20), Minutia(2, 2, 0), Minutia(3, 3, -555),
                             Minutia(4, 4, 359), Minutia(5, 5, -15), Minutia(6, 6, 17)});
  CompactMinutiae(list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.entries[0].x, 2);
  EXPECT_EQ(list.entries[1].x, 4);
  EXPECT_EQ(list.entries[2].x, 6);

  MinutiaList empty = ListOf({Minutia(1, 1, -666)});
  CompactMinutiae(empty);
  EXPECT_EQ(empty.count, 0);
  empty.count = -3;
  CompactMinutiae(empty);
  EXPECT_EQ(empty.count, 0);
}

TEST(MinutiaAnisotropy, StoresTheDiscMeanBelowTheKindBits) {
  constexpr int w = 60, h = 40;
  std::vector<uint8_t> buffer(w * h, 20);
  // Corners of the square around (30, 20) that lie outside the disc.
  for (const int dx : {-10, 10})
    for (const int dy : {-10, 10}) buffer[(20 + dy) * w + 30 + dx] = 255;
  buffer[1 * w + 1] = 200;  // near the image corner
  const uint8_t bifurcation = kKindBifurcation << kKindShift;
  MinutiaList list =
      ListOf({Minutia(30, 20, 5, kKindBifurcation), Minutia(0, 0, 5), Minutia(59, 39, 5)});
  list.entries[0].kind |= kAnisotropyMask;  // stale low bits are replaced
  MinutiaAnisotropy(list, buffer.data(), w, h);
  EXPECT_EQ(list.entries[0].kind, bifurcation | 20);
  // The quarter disc at (0, 0) holds 90 pixels: (89 x 20 + 200) / 90 = 22.
  EXPECT_EQ(list.entries[1].kind, 22);
  EXPECT_EQ(list.entries[2].kind, 20);

  std::vector<uint8_t> high(w * h, 70);  // only the low six bits are kept
  MinutiaAnisotropy(list, high.data(), w, h);
  EXPECT_EQ(list.entries[0].kind, bifurcation | (70 & kAnisotropyMask));

  // Entries past the count keep their kind byte.
  list.count = 1;
  MinutiaAnisotropy(list, buffer.data(), w, h);
  EXPECT_EQ(list.entries[0].kind, bifurcation | 20);
  EXPECT_EQ(list.entries[1].kind, 70 & kAnisotropyMask);
}

// Every position of a random image, borders and corners included, against
// the disc mean written out pixel by pixel.
TEST(MinutiaAnisotropy, MatchesTheLiteralDiscMeanEverywhere) {
  constexpr int w = 37, h = 29;
  std::mt19937 random(3);
  std::vector<uint8_t> buffer(w * h);
  for (uint8_t& v : buffer) v = uint8_t(random() % 64);
  buffer[5 * w + 7] = 255;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0, count = 0;
      for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
          if ((px - x) * (px - x) + (py - y) * (py - y) <= 100) {
            sum += buffer[py * w + px];
            ++count;
          }
      MinutiaList list = ListOf({Minutia(x, y, 5)});
      MinutiaAnisotropy(list, buffer.data(), w, h);
      ASSERT_EQ(list.entries[0].kind & kAnisotropyMask, (sum / count) & kAnisotropyMask)
          << x << "," << y;
    }
}

}  // namespace
}  // namespace zentrova
