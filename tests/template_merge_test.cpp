// The pieces of the enrolment merge on hand-made decoded templates and
// correspondence records: inverting a record, moving a template by one, and
// fusing singular points and minutiae.
#include <gtest/gtest.h>

#include <vector>

#include "decoded_template_fixture.h"
#include "match/merge/invert_correspondence.h"
#include "match/merge/merge_minutiae.h"
#include "match/merge/merge_singular_points.h"
#include "match/merge/transform_by_correspondence.h"

namespace {

using namespace zentrova;
using zentrova_test::Fields;
using zentrova_test::MakeMatchTemplate;
using zentrova_test::TestMinutia;

// A record listing (first-template index, second-template index) pairs.
MatchCorrespondence Links(const std::vector<std::pair<int, int>>& pairs) {
  MatchCorrespondence r;
  for (const auto& [first, second] : pairs) {
    r.first_index[r.count] = first;
    r.second_index[r.count] = second;
    ++r.count;
  }
  return r;
}

MatchMinutia Minutia(int x, int y, int direction, int deviation = 0, int kind_byte = 0) {
  return {int16_t(x), int16_t(y), uint8_t(deviation), uint8_t(kind_byte), int16_t(direction)};
}

MatchTemplate WithMinutiae(const std::vector<MatchMinutia>& minutiae) {
  MatchTemplate t;
  t.minutia_count = int(minutiae.size());
  for (size_t k = 0; k < minutiae.size(); ++k) t.minutiae[k] = minutiae[k];
  return t;
}

bool Same(const MatchMinutia& a, const MatchMinutia& b) {
  return a.x == b.x && a.y == b.y && a.deviation == b.deviation && a.kind_byte == b.kind_byte &&
         a.direction == b.direction;
}

TEST(InvertCorrespondence, ExchangesTheListsAndUndoesTheTransform) {
  MatchCorrespondence r = Links({{1, 3}, {4, 8}});
  r.rotation = 30;
  r.shift_x = 5, r.shift_y = -7;
  r.center_x = 100, r.center_y = 120;
  const MatchCorrespondence inv = InvertCorrespondence(r);
  EXPECT_EQ(inv.count, 2);
  EXPECT_EQ(inv.first_index[0], 3);
  EXPECT_EQ(inv.second_index[0], 1);
  EXPECT_EQ(inv.first_index[1], 8);
  EXPECT_EQ(inv.second_index[1], 4);
  EXPECT_EQ(inv.rotation, 330);
  EXPECT_EQ(inv.center_x, 105);
  EXPECT_EQ(inv.center_y, 113);
  EXPECT_EQ(inv.shift_x, -5);
  EXPECT_EQ(inv.shift_y, 7);
  r.rotation = 0;
  EXPECT_EQ(InvertCorrespondence(r).rotation, 0);

  // Moving by the record and then by its inverse comes back within rounding.
  r.rotation = 30;
  MatchTemplate t = MakeMatchTemplate({{60, 200, 10}, {180, 90, 300}}, {{130, 150, 45}});
  const MatchTemplate original = t;
  TransformByCorrespondence(t, r.rotation, r.center_x, r.center_y, r.shift_x, r.shift_y);
  TransformByCorrespondence(t, inv.rotation, inv.center_x, inv.center_y, inv.shift_x, inv.shift_y);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(t.minutiae[k].x, original.minutiae[k].x, 2) << k;
    EXPECT_NEAR(t.minutiae[k].y, original.minutiae[k].y, 2) << k;
    EXPECT_EQ(t.minutiae[k].direction, original.minutiae[k].direction) << k;
  }
  EXPECT_EQ(t.singular[0].direction, 45);
}

TEST(TransformByCorrespondence, TurnsAboutTheCentreThenShifts) {
  MatchTemplate t = MakeMatchTemplate({{110, 100, 350}}, {{100, 90, -1}, {90, 100, 300}});
  TransformByCorrespondence(t, 90, 100, 100, 5, 5);
  EXPECT_EQ(Fields(t.minutiae[0]), (TestMinutia{105, 95, 80}));
  EXPECT_EQ(Fields(t.singular[0]), (TestMinutia{95, 105, -1}));
  EXPECT_EQ(Fields(t.singular[1]), (TestMinutia{105, 115, 30}));
  // Singular directions are not validated: one subtraction of 360, no more.
  t = MakeMatchTemplate({}, {{0, 0, 800}});
  TransformByCorrespondence(t, 10, 0, 0, 0, 0);
  EXPECT_EQ(t.singular[0].direction, 450);
}

TEST(MergeSingularPoints, JoinsAgreeingPointsOfTheSameKind) {
  // The core's directions straddle 0; the delta has no direction and joins
  // only a point without one, although a directed point lies nearer.
  const MatchTemplate reference = MakeMatchTemplate({}, {{100, 100, 5}, {200, 200, -1}});
  const MatchTemplate second = MakeMatchTemplate({}, {{103, 101, 356}, {210, 205, -1}});
  const MatchTemplate third = MakeMatchTemplate({}, {{106, 101, 2}, {201, 201, 0}});
  MatchTemplate merged;
  MergeSingularPoints(reference, second, third, merged);
  ASSERT_EQ(merged.singular_count, 2);
  EXPECT_EQ(Fields(merged.singular[0]), (TestMinutia{103, 100, 1}));
  EXPECT_EQ(Fields(merged.singular[1]), (TestMinutia{205, 202, -1}));

  // 5 and 351 average to -2, which wraps to 358; 350, 15 degrees off, joins
  // nothing.
  const MatchTemplate off = MakeMatchTemplate({}, {{100, 100, 350}});
  MergeSingularPoints(MakeMatchTemplate({}, {{100, 100, 5}}),
                      MakeMatchTemplate({}, {{100, 104, 351}}), off, merged);
  ASSERT_EQ(merged.singular_count, 1);
  EXPECT_EQ(Fields(merged.singular[0]), (TestMinutia{100, 102, 358}));
}

TEST(MergeSingularPoints, JoinsUpToSquaredDistance360AndDropsPointsOnKeptOnes) {
  // (68, 56) is at squared distance 360 from the reference point and joins;
  // (69, 50), at 361, stays alone and falls on the joined point's mean.
  const MatchTemplate reference = MakeMatchTemplate({}, {{50, 50, -1}});
  const MatchTemplate second = MakeMatchTemplate({}, {{68, 56, -1}});
  const MatchTemplate third = MakeMatchTemplate({}, {{69, 50, -1}});
  MatchTemplate merged;
  MergeSingularPoints(reference, second, third, merged);
  ASSERT_EQ(merged.singular_count, 1);
  EXPECT_EQ(Fields(merged.singular[0]), (TestMinutia{59, 53, -1}));
}

TEST(MergeSingularPoints, KeepsDirectedThenHeavierPointsTwoAtMost) {
  // Weights: reference points 2 and 1, the second's directed point 1 + 100,
  // the third's point 1.
  const MatchTemplate reference = MakeMatchTemplate({}, {{10, 10, -1}, {100, 100, -1}});
  const MatchTemplate second = MakeMatchTemplate({}, {{200, 200, 45}, {10, 12, -1}});
  const MatchTemplate third = MakeMatchTemplate({}, {{260, 300, -1}});
  MatchTemplate merged;
  MergeSingularPoints(reference, second, third, merged);
  ASSERT_EQ(merged.singular_count, 2);
  EXPECT_EQ(Fields(merged.singular[0]), (TestMinutia{200, 200, 45}));
  EXPECT_EQ(Fields(merged.singular[1]), (TestMinutia{10, 11, -1}));
}

TEST(MergeSingularPoints, ClassSharedByTwoAndMeanDensity) {
  struct Case {
    int a, b, c, pattern_class;
  };
  for (const Case& k : {Case{1, 1, 2, 1}, Case{3, 2, 3, 3}, Case{0, 4, 4, 4}, Case{1, 2, 3, 0}}) {
    MatchTemplate t1, t2, t3, merged;
    t1.pattern_class = int16_t(k.a), t2.pattern_class = int16_t(k.b),
    t3.pattern_class = int16_t(k.c);
    t1.ridge_density = 100, t2.ridge_density = 104, t3.ridge_density = 110;
    MergeSingularPoints(t1, t2, t3, merged);
    EXPECT_EQ(merged.pattern_class, k.pattern_class) << k.a << k.b << k.c;
    EXPECT_EQ(merged.ridge_density, 104);
    EXPECT_EQ(merged.singular_count, 0);
  }
}

TEST(MergeMinutiae, ConfirmedMinutiaeAreAveragedOverTheirPartners) {
  const MatchTemplate reference =
      WithMinutiae({Minutia(100, 100, 30, 10, 0x40 | 20), Minutia(200, 150, 90, 20, 0x05),
                    Minutia(60, 250, 180, 7, 0x47)});
  // Partners under other numbers: reference 0 is minutia 1 of the second
  // and 0 of the third; reference 1 is minutia 2 of the second only.
  const MatchTemplate second = WithMinutiae(
      {Minutia(250, 40, 0), Minutia(102, 101, 33, 13, 23), Minutia(203, 152, 95, 25, 0x48)});
  const MatchTemplate third = WithMinutiae({Minutia(103, 103, 28, 16, 0x80 | 30)});
  const MatchCorrespondence r21 = Links({{1, 0}, {2, 1}});
  const MatchCorrespondence r31 = Links({{0, 0}});
  MatchTemplate merged;
  MergeMinutiae(reference, second, third, {r21, r31, nullptr}, merged);
  ASSERT_EQ(merged.minutia_count, 3);
  // x: (100 + 102 + 103) / 3 = 101 (truncated); byte 5: reference kind, low bits (20 + 23 + 30)
  // / 3.
  EXPECT_TRUE(Same(merged.minutiae[0], Minutia(101, 101, 30, 13, 0x40 | 24)));
  EXPECT_TRUE(Same(merged.minutiae[1], Minutia(201, 151, 90, 22, 0x06)));
  // The unconfirmed reference minutia, unchanged; the confirmed ones are covered.
  EXPECT_TRUE(Same(merged.minutiae[2], reference.minutiae[2]));
}

TEST(MergeMinutiae, SecondThirdPairsOnlyWhereTheReferenceListsNeither) {
  const MatchTemplate reference = WithMinutiae({Minutia(100, 100, 30)});
  const MatchTemplate second =
      WithMinutiae({Minutia(101, 100, 31), Minutia(150, 200, 60, 4, 0x41), Minutia(220, 60, 120)});
  const MatchTemplate third = WithMinutiae({Minutia(100, 101, 29), Minutia(152, 203, 62, 9, 0x03),
                                            Minutia(222, 62, 118), Minutia(30, 30, 0)});
  const MatchCorrespondence r21 = Links({{0, 0}});
  const MatchCorrespondence r31 = Links({{0, 0}});
  // Third 0 is listed onto the reference, second 0 as well; third 2 has no partner.
  const MatchCorrespondence r23 = Links({{2, 0}, {1, 1}, {0, 3}});
  MatchTemplate merged;
  MergeMinutiae(reference, second, third, {r21, r31, &r23}, merged);
  ASSERT_EQ(merged.minutia_count, 2);
  EXPECT_TRUE(Same(merged.minutiae[0], Minutia(100, 100, 30)));
  EXPECT_TRUE(Same(merged.minutiae[1], Minutia(151, 201, 62, 6, 0x02)));

  // Without the second-third record (one pair failed) there is no such pair.
  MergeMinutiae(reference, second, third, {r21, r31, nullptr}, merged);
  EXPECT_EQ(merged.minutia_count, 1);
}

TEST(MergeMinutiae, ReferenceMinutiaCopiedUnlessSomethingWrittenLiesWithin14PixelsAnd15Degrees) {
  const MatchTemplate reference = WithMinutiae({
      Minutia(100, 100, 350, 1),  // copied: nothing written yet
      Minutia(110, 111, 4, 2),    // squared distance 221, 14 degrees across 0: covered
      Minutia(115, 100, 350, 3),  // squared distance 225: copied
      Minutia(100, 110, 335, 4),  // 15 degrees off: copied
      Minutia(101, 101, 350, 5),  // covered by the first, itself copied in this phase
  });
  MatchTemplate merged;
  MergeMinutiae(reference, reference, reference, {Links({}), Links({}), nullptr}, merged);
  ASSERT_EQ(merged.minutia_count, 3);
  EXPECT_TRUE(Same(merged.minutiae[0], reference.minutiae[0]));
  EXPECT_TRUE(Same(merged.minutiae[1], reference.minutiae[2]));
  EXPECT_TRUE(Same(merged.minutiae[2], reference.minutiae[3]));
}

TEST(MergeMinutiae, StopsAt57) {
  // 57 reference minutiae on a 30-pixel grid, the first 10 confirmed, then 5
  // second-third pairs: 62 candidates, the last 5 reference minutiae left out.
  std::vector<MatchMinutia> grid;
  for (int k = 0; k < kMaxMinutiae; ++k)
    grid.push_back(Minutia(20 + 30 * (k % 8), 20 + 30 * (k / 8), 0));
  std::vector<MatchMinutia> side(25, Minutia(0, 0, 0));
  std::vector<std::pair<int, int>> confirmed, pairs;
  for (int k = 0; k < 10; ++k) side[k] = grid[k], confirmed.push_back({k, k});
  for (int k = 0; k < 5; ++k)
    side[20 + k] = Minutia(265, 20 + 30 * k, 90), pairs.push_back({20 + k, k});
  const MatchTemplate reference = WithMinutiae(grid);
  const MatchTemplate second = WithMinutiae(side);
  const MatchTemplate third =
      WithMinutiae(std::vector<MatchMinutia>(side.begin() + 20, side.end()));
  const MatchCorrespondence r21 = Links(confirmed), r31 = Links({}), r23 = Links(pairs);
  MatchTemplate merged;
  MergeMinutiae(reference, second, third, {r21, r31, &r23}, merged);
  ASSERT_EQ(merged.minutia_count, kMaxMinutiae);
  EXPECT_TRUE(Same(merged.minutiae[10], Minutia(265, 20, 90)));
  EXPECT_TRUE(Same(merged.minutiae[56], grid[51]));
}

}  // namespace
