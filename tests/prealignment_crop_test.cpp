/*
 * Checks the steps that bring two templates into one frame and cut them down to what they share:
 * turning and shifting, counting agreeing minutiae, dropping those far from the other template,
 * cropping to the common box, and aligning by singular points. The steps edit the templates in
 * place, so expectations are read from the same objects that were passed in. Removing minutiae
 * changes indices, and pair tables, candidates and the kept list refer to one another by index, so
 * the crop tests check them all after one call. Where a bound is tested, one input sits on it and
 * another one unit beyond.
 */
#include <gtest/gtest.h>

#include "decoded_template_fixture.h"
#include "match/common/transform_template.h"
#include "match/compare/keep_near_centroids.h"
#include "match/compare/overlap.h"
#include "match/compare/prealignment.h"
#include "match/compare/remap_pair_tables.h"

namespace zentrova {
namespace {

using zentrova_test::Fields;
using zentrova_test::MakeMatchTemplate;
using zentrova_test::TestMinutia;
using zentrova_test::TestSingular;

// Entries take the index pair given and the same fixed values in their other fields, so a test
// tells entries apart by their indices alone.
PairTable Table(const std::vector<std::pair<int, int>>& pairs) {
  PairTable table;
  table.count = int(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k)
    table.entries[k] = {int16_t(pairs[k].first), int16_t(pairs[k].second), 0, 0, 0, 40};
  return table;
}

// Reads back the first count entries; what a compaction leaves in the slots behind them does not
// matter to the tests.
std::vector<std::pair<int, int>> Pairs(const PairTable& table) {
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < table.count; ++k)
    pairs.push_back({table.entries[k].first, table.entries[k].second});
  return pairs;
}

// The pivot is (100, 100), the turn 90 degrees and the move (5, -5). The first minutia lies 10 to
// the right, turns to (100, 90) and moves to (105, 85); its direction 300 + 90 wraps to 30. A
// direction of -1 marks a singular point without one and must stay -1 while its position still
// moves.
TEST(TransformTemplate, TurnsAboutThePivotThenMoves) {
  auto t = MakeMatchTemplate({{110, 100, 300}, {100, 80, 10}}, {{120, 100, 45}, {100, 100, -1}});
  TransformTemplate(t, 100, 100, 90, 5, -5);
  // A quarter turn counter-clockwise on the screen: right becomes up.
  EXPECT_EQ(Fields(t.minutiae[0]), (TestMinutia{105, 85, 30}));
  EXPECT_EQ(Fields(t.minutiae[1]), (TestMinutia{85, 95, 100}));
  EXPECT_EQ(Fields(t.singular[0]), (TestMinutia{105, 75, 135}));
  EXPECT_EQ(Fields(t.singular[1]), (TestMinutia{105, 95, -1}));
}

TEST(CountAlignedMinutiae, DistanceAndDirectionBoundsIncluded) {
  const auto other = MakeMatchTemplate({{100, 100, 355}});
  const auto moved = MakeMatchTemplate({
      {112, 105, 355},  // squared distance 169
      {113, 105, 355},  // 194
      {100, 100, 5},    // 10 degrees across 0
      {100, 100, 6},    // 11
  });
  // The first and third agree: 12 and 5 pixels off gives 169, and 355 to 5 degrees is 10 apart
  // across zero. The other two miss one bound each by the smallest step tested.
  EXPECT_EQ(CountAlignedMinutiae(moved, other), 2);
}

TEST(KeepNearCentroids, DiscEdgeIsKept) {
  // Second: centroid (110, 100), radius 10 + 13. First: centroid (125, 100),
  // radius 15 + 13.
  auto first = MakeMatchTemplate({{110, 100, 0}, {133, 100, 1}, {134, 100, 2}});
  // The three x values of the first template sum to 377, and a third of that truncated is the
  // centroid 125. Both entries left in this template lie within 28 of it, so neither is removed.
  auto second = MakeMatchTemplate({{100, 100, 0}, {120, 100, 1}, {96, 100, 2}});
  // The third second-template minutia moves the centroid: keep it out of it.
  second.minutia_count = 2;
  MinutiaRemap remap;
  EXPECT_EQ(KeepNearCentroids(first, second, 13, &remap), 1);
  // The second template's disc reaches from x 87 to 133 on this row, so 133 stays and 134, one
  // pixel further, goes.
  ASSERT_EQ(first.minutia_count, 2);
  EXPECT_EQ(first.minutiae[1].x, 133);  // at squared distance 23^2 exactly
  EXPECT_EQ(second.minutia_count, 2);
  EXPECT_EQ(remap[0], 0);
  EXPECT_EQ(remap[1], 1);
}

TEST(KeepNearCentroids, RemovedMinutiaeAndFailures) {
  auto first = MakeMatchTemplate({{100, 100, 0}, {110, 100, 0}});  // centroid (105, 100), radius 18
  auto second = MakeMatchTemplate({{80, 100, 0}, {100, 100, 0}, {130, 100, 0}, {110, 100, 0}});
  MinutiaRemap remap;
  // The first disc spans x 87 to 123, so 80 and 130 go. The remap is indexed by the old minutia
  // number and holds the new one, or -1 for a removed minutia: old 1 becomes 0 and old 3 becomes
  // 1.
  EXPECT_EQ(KeepNearCentroids(first, second, 13, &remap), 1);
  EXPECT_EQ(second.minutia_count, 2);
  EXPECT_EQ((std::array{remap[0], remap[1], remap[2], remap[3]}), (std::array{-1, 0, -1, 1}));

  // The first template keeps nothing: neither template changes.
  auto far = MakeMatchTemplate({{300, 300, 0}, {310, 300, 0}});
  auto near = MakeMatchTemplate({{100, 100, 0}, {110, 100, 0}});
  // A null remap is accepted when the caller has no tables to renumber. The counts checked next
  // matter because a failed call must not leave one template trimmed and the other whole.
  EXPECT_EQ(KeepNearCentroids(far, near, 13, nullptr), 0);
  EXPECT_EQ(far.minutia_count, 2);
  EXPECT_EQ(near.minutia_count, 2);
  auto empty = MakeMatchTemplate({});
  EXPECT_EQ(KeepNearCentroids(empty, near, 13, nullptr), 0);
}

TEST(RemapPairTables, DropsAndRenumbersEntriesAndDirections) {
  const PairTable table = Table({{0, 2}, {1, 0}, {2, 3}, {3, 0}});
  std::array<int32_t, kMaxMinutiae> directions{10, 11, 12, 13};
  MinutiaRemap remap;
  // Minutia 1 keeps the -1 and is the removed one. Entry (1, 0) therefore disappears, while (2, 3)
  // becomes (1, 2) and (3, 0) becomes (2, 0); the order of the survivors is kept.
  remap.fill(-1);
  remap[0] = 0;
  remap[2] = 1;
  remap[3] = 2;
  const std::vector<std::pair<int, int>> kept = {{0, 1}, {1, 2}, {2, 0}};
  PairTable compacted;
  CompactPairTable(table, remap, compacted);
  EXPECT_EQ(Pairs(compacted), kept);
  PairTable inPlace = table;
  // This form leaves the result in the table passed in and must agree with the one that writes to
  // a separate table.
  CompactPairTable(inPlace, remap, nullptr);
  EXPECT_EQ(Pairs(inPlace), kept);
  // Directions are stored per minutia, so the values of old minutiae 2 and 3 move down to slots 1
  // and 2 over the removed one's 11.
  RemapDirections(directions, remap);
  EXPECT_EQ(directions[0], 10);
  EXPECT_EQ(directions[1], 12);
  EXPECT_EQ(directions[2], 13);
}

// Holds the linked state a crop has to keep consistent: kept lists candidate numbers, candidates
// point into the two pair tables, and the tables point at minutiae. In a candidate the first
// number selects a second-table entry and the second number a first-table entry.
struct CropFixture {
  std::array<PairCandidate, kMaxCandidates> candidates{};
  std::array<int32_t, kMaxKept> kept{};
  int candidate_count = 4;
  int kept_count = 4;
  PairTable first_table = Table({{1, 3}, {0, 3}, {3, 4}, {2, 4}});
  PairTable second_table = Table({{0, 2}, {1, 0}, {2, 3}});

  CropFixture() {
    const PairCandidate c[] = {{0, 0, 5}, {0, 1, 5}, {1, 2, 5}, {0, 2, 5}};
    for (int k = 0; k < 4; ++k) {
      candidates[k] = c[k];
      kept[k] = k;
    }
  }
  void Crop(MatchTemplate& first, MatchTemplate& second) {
    CropToCommonBox(candidates, kept, candidate_count, kept_count, first, second, first_table,
                    second_table, 13);
  }
};

TEST(CropToCommonBox, KeepsTheCommonBoxWidenedBy13) {
  // Boxes x 100..200 and 150..250, y 100..200 both: the crop box runs over
  // x 137..213, y 87..213.
  auto first = MakeMatchTemplate(
      {{100, 150, 0}, {137, 150, 1}, {136, 160, 2}, {200, 100, 3}, {200, 200, 4}});
  auto second = MakeMatchTemplate({{150, 100, 0}, {250, 200, 1}, {213, 150, 2}, {214, 150, 3}});
  CropFixture f;
  f.Crop(first, second);
  ASSERT_EQ(first.minutia_count, 3);
  EXPECT_EQ(first.minutiae[0].x, 137);
  ASSERT_EQ(second.minutia_count, 2);
  EXPECT_EQ(second.minutiae[1].x, 213);
  // First-template minutiae 1, 3 and 4 survive as 0, 1 and 2. Entry (1, 3) becomes (0, 1), (3, 4)
  // becomes (1, 2), and the entries naming minutia 0 or 2 are dropped.
  EXPECT_EQ(Pairs(f.first_table), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
  EXPECT_EQ(Pairs(f.second_table), (std::vector<std::pair<int, int>>{{0, 1}}));
  // Candidates: (0, 0) stays, (0, 1) lost its first-table entry, (1, 2) its
  // second-table entry, and (0, 2) becomes (0, 1).
  EXPECT_EQ(f.candidates[0].s, 0);
  EXPECT_EQ(f.candidates[1].s, -1);
  EXPECT_EQ(f.candidates[2].t, -1);
  EXPECT_EQ(f.candidates[3].t, 0);
  EXPECT_EQ(f.candidates[3].s, 1);
  // Candidates stay in their slots and are marked with -1, while the kept list closes up around
  // the two that lost an entry. Its values 0 and 3 are therefore still valid candidate numbers.
  ASSERT_EQ(f.kept_count, 2);
  EXPECT_EQ(f.kept[0], 0);
  EXPECT_EQ(f.kept[1], 3);
}

TEST(CropToCommonBox, BoxesThatOnlyTouchStayUncropped) {
  for (int secondMinY : {100, 200}) {
    // Touching on x (200 against 200), or overlapping on x and touching on y.
    const int secondMinX = secondMinY == 100 ? 200 : 150;
    // The first box runs over 100..200 on both axes. Were touching taken as overlap, the widened
    // box would start at 187 on the touching axis and the minutia at (100, 100) would be lost.
    auto first = MakeMatchTemplate(
        {{100, 100, 0}, {200, 200, 0}, {120, 120, 0}, {130, 130, 0}, {140, 140, 0}});
    auto second = MakeMatchTemplate({{secondMinX, secondMinY, 0}, {300, 300, 0}, {260, 260, 0}});
    CropFixture f;
    f.Crop(first, second);
    EXPECT_EQ(first.minutia_count, 5);
    EXPECT_EQ(second.minutia_count, 3);
    EXPECT_EQ(f.first_table.count, 4);
    EXPECT_EQ(f.kept_count, 4);
  }
}

// Minutiae around (100, 100) with varied directions (degrees), moved by
// (dx, dy) and turned by rot degrees about the same point.
std::vector<TestMinutia> Cloud(int dx, int dy, int rot = 0) {
  // The offsets are shifted but not rotated; rot is added to the directions alone. With dx 75 and
  // rot 90, the second offset gives (215, 110) and direction 190.
  std::vector<TestMinutia> m;
  const int offsets[][3] = {
      {-40, 0, 10}, {40, 10, 100}, {0, -40, 200}, {10, 40, 300}, {-30, -30, 50}};
  for (const auto& o : offsets) m.push_back({100 + o[0] + dx, 100 + o[1] + dy, (o[2] + rot) % 360});
  return m;
}

TEST(AlignBySingularPoints, NotPossibleWithoutDirectedPoints) {
  for (const auto& points :
       {std::vector<TestSingular>{}, std::vector<TestSingular>{{100, 100, -1}}}) {
    auto first = MakeMatchTemplate(Cloud(0, 0), points);
    auto second = MakeMatchTemplate(Cloud(20, 0), {{120, 100, 90}});
    const auto before = first;
    std::array<int32_t, kMaxMinutiae> directions{};
    // The result 0 means no alignment was possible, and the first template must then be left where
    // it was.
    EXPECT_EQ(AlignBySingularPoints(first, second, directions), 0);
    EXPECT_EQ(Fields(first.minutiae[0]), Fields(before.minutiae[0]));
  }
}

TEST(AlignBySingularPoints, MeanPointsAndDirectionsOfTwoPairs) {
  // Means (100, 100) / 45 degrees and (130, 120) / 135: a quarter turn about
  // (100, 100), then a move by (30, 20).
  auto first = MakeMatchTemplate(Cloud(0, 0), {{80, 100, 40}, {120, 100, 50}});
  auto second = MakeMatchTemplate(Cloud(30, 20), {{110, 120, 120}, {150, 120, 150}});
  std::array<int32_t, kMaxMinutiae> directions{};
  EXPECT_EQ(AlignBySingularPoints(first, second, directions), 1);
  // Its offset of 40 to the left turns to 40 below the mean point, giving (100, 140), and the move
  // by (30, 20) ends at (130, 160).
  EXPECT_EQ(Fields(first.minutiae[0]), (TestMinutia{130, 160, 100}));  // from (60, 100)
  EXPECT_EQ(Fields(first.singular[0]), (TestMinutia{130, 140, 130}));
}

TEST(AlignBySingularPoints, OneAgainstTwoChoosesTheTrialThatAgrees) {
  struct Case {
    const char* what;
    int cloudDx;  // where the second print's minutiae lie
    int turn;     // their directions turned by
    int chosenX;  // where the first template's core ends
  } cases[] = {
      {"entry 0 agrees", 100, 0, 200},
      {"entry 1 agrees", 50, 0, 150},
      // The cloud between the two trials agrees with neither: entry 1.
      {"neither agrees", 75, 90, 150},
  };
  // Pairing the core at x 100 with entry 0 shifts the first cloud by 100, pairing it with entry 1
  // by 50. The cloud's own shift decides which trial lines the minutiae up.
  for (const Case& c : cases) {
    auto first = MakeMatchTemplate(Cloud(0, 0), {{100, 100, 90}});
    auto second = MakeMatchTemplate(Cloud(c.cloudDx, 0, c.turn), {{200, 100, 90}, {150, 100, 90}});
    std::array<int32_t, kMaxMinutiae> directions{};
    EXPECT_EQ(AlignBySingularPoints(first, second, directions), 1) << c.what;
    EXPECT_EQ(first.singular[0].x, c.chosenX) << c.what;
    // Two against one: the first template's points take turns as the pivot.
    auto first2 = MakeMatchTemplate(Cloud(0, 0), {{100, 100, 90}, {150, 100, 90}});
    auto second2 = MakeMatchTemplate(Cloud(c.cloudDx, 0, c.turn), {{200, 100, 90}});
    EXPECT_EQ(AlignBySingularPoints(first2, second2, directions), 1) << c.what;
    // With the roles swapped the chosen first-template core must land on x 200: core 0 after a
    // shift of 100, core 1 after a shift of 50.
    EXPECT_EQ(first2.singular[c.chosenX == 200 ? 0 : 1].x, 200) << c.what;
  }
}

TEST(AlignBySingularPoints, NoOverlapLeft) {
  auto first = MakeMatchTemplate(Cloud(0, 0), {{100, 100, 90}});
  auto second = MakeMatchTemplate(Cloud(0, 0), {{100, 100, 270}});  // half a turn apart
  second.minutiae[0] = {300, 300, 0, 0, 10};
  // Turned about (100, 100), the first cloud still lies within 60..140 on both axes, far from the
  // one minutia left at (300, 300). Points were available, so the result is -1 and not 0.
  second.minutia_count = 1;
  std::array<int32_t, kMaxMinutiae> directions{};
  EXPECT_EQ(AlignBySingularPoints(first, second, directions), -1);
}

}  // namespace
}  // namespace zentrova
