#include <gtest/gtest.h>

#include "decoded_template_fixture.h"
#include "match/compare/score/check_crowding.h"
#include "match/compare/score/check_local_distances.h"
#include "match/compare/score/match_neighbourhoods.h"
#include "match/compare/score/verify_candidate.h"

namespace zentrova {
namespace {

using zentrova_test::Fields;
using zentrova_test::MakeMatchTemplate;
using zentrova_test::TestMinutia;
using zentrova_test::TestSingular;

constexpr int kP = 400;  // the smallest position tolerance
constexpr int kCx = 100, kCy = 55;

// n minutiae on a grid of five columns 30 pixels apart around (100, 55), with
// direction 64 (1/256 turns) or 90 (degrees), the same direction.
std::vector<TestMinutia> Grid(int n, bool degrees, int dx = 0) {
  std::vector<TestMinutia> m;
  for (int i = 0; i < n; ++i)
    m.push_back({40 + 30 * (i % 5) + dx, 40 + 30 * (i / 5), degrees ? 90 : 64});
  return m;
}

TEST(NearestThree, MissingPlacesHoldTheirPlaceNumber) {
  struct Case {
    std::vector<TestMinutia> minutiae;
    std::vector<std::array<int, 3>> nearest;
  } cases[] = {
      {{{10, 10, 0}}, {{0, 1, 2}}},
      {{{10, 10, 0}, {20, 10, 0}}, {{1, 1, 2}, {0, 1, 2}}},
      {{{0, 0, 0}, {10, 0, 0}, {30, 0, 0}}, {{1, 2, 2}, {0, 2, 2}, {1, 0, 2}}},
      // Equal distances: the lower index first.
      {{{20, 0, 0}, {10, 0, 0}, {30, 0, 0}, {20, 10, 0}},
       {{1, 2, 3}, {0, 3, 2}, {0, 3, 1}, {0, 1, 2}}},
  };
  for (const Case& c : cases) {
    NearestNeighbours nearest{};
    NearestThree(MakeMatchTemplate(c.minutiae), nearest);
    for (size_t i = 0; i < c.nearest.size(); ++i)
      EXPECT_EQ(nearest[i], c.nearest[i]) << c.minutiae.size() << " minutiae, minutia " << i;
  }
}

TEST(MatchNeighbourhoods, PairsGreedilyAndRewritesBothTemplates) {
  // Around the reference point (150, 100) at distance 50 the tolerance is 10.
  const auto firstCopy = MakeMatchTemplate({{100, 100, 64}, {200, 100, 64}, {150, 150, 64}});
  auto first = firstCopy;
  first.minutiae[2].direction = -1;  // unmatched
  const auto secondCopy = MakeMatchTemplate({
      {200, 110, 90},   // 10 from the second first-template minutia: within
      {100, 100, 180},  // at the first one, but turned
      {103, 100, 90},   // 3 from the first one
      {97, 100, 90},    // as near: the later one wins
      {150, 150, 90},   // at the unmatched minutia
      {211, 100, 90},   // 11: beyond the tolerance
  });
  auto second = secondCopy;
  int count = -1;
  MatchNeighbourhoods(first, second, firstCopy, secondCopy, 150, 100, count, kP);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first.minutia_count, 2);
  EXPECT_EQ(second.minutia_count, 2);
  EXPECT_EQ(Fields(first.minutiae[0]), (TestMinutia{100, 100, 64}));
  EXPECT_EQ(Fields(second.minutiae[0]), (TestMinutia{97, 100, 90}));
  EXPECT_EQ(Fields(first.minutiae[1]), (TestMinutia{200, 100, 64}));
  EXPECT_EQ(Fields(second.minutiae[1]), (TestMinutia{200, 110, 90}));
}

TEST(MatchNeighbourhoods, ConfirmsPairsWhoseNeighboursCorrespond) {
  const auto firstCopy = MakeMatchTemplate(Grid(10, false));
  const auto secondCopy = MakeMatchTemplate(Grid(10, true));
  auto first = firstCopy;
  auto second = secondCopy;
  int count = 0;
  EXPECT_EQ(MatchNeighbourhoods(first, second, firstCopy, secondCopy, kCx, kCy, count, kP), 10);
  EXPECT_EQ(count, 10);
  // Only the two end minutiae matched: their neighbours do not correspond.
  first = firstCopy;
  second = secondCopy;
  for (int i = 1; i < 9; ++i) first.minutiae[i].direction = -1;
  EXPECT_EQ(MatchNeighbourhoods(first, second, firstCopy, secondCopy, kCx, kCy, count, kP), 0);
  EXPECT_EQ(count, 2);
}

TEST(CheckLocalDistances, SupportedCorrespondences) {
  const std::vector<TestSingular> core{{100, 55, 64}}, coreDeg{{100, 55, 90}},
      farCore{{130, 55, 90}};
  struct Case {
    const char* what;
    int n;
    int dx;  // shift of the second template
    std::vector<TestSingular> firstCore, secondCore;
    bool pass;
  } cases[] = {
      {"ten pairs", 10, 0, {}, {}, true},
      {"five pairs", 5, 0, {}, {}, true},
      {"four pairs never pass", 4, 0, {}, {}, false},
      // Each pair moves the first template by its own first-minus-second
      // offset, which doubles a common shift.
      {"common shift of 4", 10, 4, {}, {}, true},
      {"common shift of 6", 10, 6, {}, {}, false},
      {"agreeing cores", 10, 0, core, coreDeg, true},
      {"cores 30 apart", 10, 0, core, farCore, false},
  };
  for (const Case& c : cases) {
    const auto first = MakeMatchTemplate(Grid(c.n, false), c.firstCore);
    const auto second = MakeMatchTemplate(Grid(c.n, true, c.dx), c.secondCore);
    EXPECT_EQ(CheckLocalDistances(first, second, kCx, kCy, kP), c.pass) << c.what;
  }
}

TEST(ExtentAndExtremePointArea, SpannedByUnmarkedMinutiaeOnlyAndZeroWhenFlat) {
  const auto square =
      MakeMatchTemplate({{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}, {20, 20, -1}});
  EXPECT_EQ(ExtentArea(square, 8), 36 * 36);
  EXPECT_EQ(ExtremePointArea(square), 200);  // left (10,10), right (30,10), bottom (10,30)
  const auto diamond = MakeMatchTemplate({{20, 10, 0}, {10, 20, 0}, {30, 20, 0}, {20, 30, 0}});
  EXPECT_EQ(ExtremePointArea(diamond), 200);
  const auto column = MakeMatchTemplate({{10, 10, 0}, {10, 50, 0}});
  EXPECT_EQ(ExtremePointArea(column), 0);
  const auto marked = MakeMatchTemplate({{10, 10, -1}});
  EXPECT_EQ(ExtentArea(marked, 8), int64_t{16 - 20000} * (16 - 20000));
  EXPECT_EQ(ExtremePointArea(marked), 0);
}

// Ten pairs on a nearly straight line 20 pixels apart, with minutia i of the
// first template moved to the x positions given.
std::vector<TestMinutia> Line(int n, std::vector<std::pair<int, int>> movedX = {}) {
  std::vector<TestMinutia> m;
  for (int i = 0; i < n; ++i) m.push_back({40 + 20 * i, i == n - 1 ? 41 : 40, 64});
  for (auto [i, x] : movedX) m[i].x = x;
  return m;
}

TEST(CheckCrowding, CrowdedPairsAreMarkedAndCounted) {
  struct Case {
    const char* what;
    int n;
    std::vector<std::pair<int, int>> moved;
    int marked;  // the number of marked pairs
    bool pass;
  } cases[] = {
      {"well spread", 10, {}, 0, true},
      // 8 pixels apart: both marked, 2 counted, 8 pairs left.
      {"one close pair", 10, {{1, 48}}, 2, true},
      // Minutia 0 pairs with both others: 4 counted, 6 left on a line.
      {"three close minutiae", 10, {{1, 48}, {2, 44}}, 3, false},
      {"twenty pairs always pass", 20, {{1, 48}, {2, 44}}, 3, true},
  };
  for (const Case& c : cases) {
    auto first = MakeMatchTemplate(Line(c.n, c.moved));
    auto second = first;
    auto firstCopy = first;
    auto secondCopy = first;
    int flag = 0;
    EXPECT_EQ(CheckCrowding(first, second, firstCopy, secondCopy, true, flag), c.pass) << c.what;
    EXPECT_EQ(flag, 0) << c.what;
    int marked = 0;
    for (int i = 0; i < c.n; ++i) {
      EXPECT_EQ(first.minutiae[i].direction, second.minutiae[i].direction) << c.what << " " << i;
      marked += first.minutiae[i].direction == -1;
    }
    EXPECT_EQ(marked, c.marked) << c.what;
  }
}

TEST(CheckCrowding, InconsistentPositionErrorsAreMarked) {
  for (int error : {6, 10}) {
    auto first = MakeMatchTemplate(Line(10));
    auto second = MakeMatchTemplate(Line(10, {{5, 140 + error}}));
    auto firstCopy = first;
    auto secondCopy = second;
    int flag = 0;
    EXPECT_TRUE(CheckCrowding(first, second, firstCopy, secondCopy, true, flag));
    EXPECT_EQ(first.minutiae[5].direction == -1, error == 10) << error;
    EXPECT_EQ(second.minutiae[5].direction == -1, error == 10) << error;
  }
}

TEST(CheckCrowding, FewPairsLeftOfLargeCopiesSetTheFlag) {
  auto first = MakeMatchTemplate(Line(10, {{1, 48}, {2, 44}}));
  auto second = first;
  // Copies of 20 minutiae each: 6 pairs left is too few (100 x 36 < 10 x 400).
  auto firstCopy = MakeMatchTemplate(Line(20));
  auto secondCopy = firstCopy;
  int flag = 0;
  EXPECT_FALSE(CheckCrowding(first, second, firstCopy, secondCopy, true, flag));
  EXPECT_EQ(flag, 1);
}

TEST(VerifyCandidate, ConfirmedCountSteps) {
  // With a threshold out of reach the score stops after the confirmed-count
  // step, so the step shows alone.
  const auto grid1 = MakeMatchTemplate(Grid(10, false), {}, 10);
  const auto grid2 = MakeMatchTemplate(Grid(10, true), {}, 10);
  const int expected[] = {872, 976, 984, 992, 1000, 1008, 1032, 1048, 1256, 1320, 1384};
  for (int a = 0; a <= 10; ++a) {
    auto first = grid1, second = grid2, firstCopy = grid1, secondCopy = grid2;
    const VerificationContext c{first, second, firstCopy, secondCopy, kCx,  kCy,
                                kP,    300,    100000,    true,       false};
    EXPECT_EQ(VerifyCandidate(c, a, 1000), expected[a]) << "confirmed " << a;
  }
  // Ridge spacings 8 apart reduce the score first; 7 apart do not.
  for (int spacing : {17, 18}) {
    auto first = grid1, firstCopy = grid1, second = MakeMatchTemplate(Grid(10, true), {}, spacing),
         secondCopy = second;
    const VerificationContext c{first, second, firstCopy, secondCopy, kCx,  kCy,
                                kP,    300,    100000,    true,       false};
    EXPECT_EQ(VerifyCandidate(c, 0, 1000), spacing == 18 ? 750 - 128 : 872) << spacing;
  }
}

TEST(VerifyCandidate, SoundCorrespondencesKeepTheRaisedScore) {
  const auto grid1 = MakeMatchTemplate(Grid(10, false));
  const auto grid2 = MakeMatchTemplate(Grid(10, true));
  struct Case {
    bool prealigned;
    int n, score;
  } cases[] = {{true, 300, 484}, {true, 200, 484}, {false, 201, 484}, {false, 200, 484 * 3 / 4}};
  for (const Case& c : cases) {
    auto first = grid1, second = grid2, firstCopy = grid1, secondCopy = grid2;
    const VerificationContext context{first, second, firstCopy, secondCopy,   kCx,  kCy,
                                      kP,    c.n,    30,        c.prealigned, false};
    EXPECT_EQ(VerifyCandidate(context, 10, 100), c.score) << c.prealigned << " " << c.n;
  }
}

}  // namespace
}  // namespace zentrova
