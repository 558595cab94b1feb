#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "image/integer_math.h"
#include "match/compare/alignment.h"
#include "match/compare/comparison_records.h"
#include "match/compare/grouping.h"
#include "match/compare/overlap.h"
#include "match/compare/pair_similarity.h"
#include "match/compare/score/final_score.h"
#include "match/compare/search_pair_window.h"
#include "match/compare/window_lane_bits.h"
#include "match_fixtures.h"

namespace {

using namespace zentrova;
using zentrova_test::Decoded;
using zentrova_test::FixtureMinutia;
using zentrova_test::MakeRecord;

MinutiaPair Pair(int firstAngle, int secondAngle, int length, int line = 0) {
  return {0, 1, int16_t(firstAngle), int16_t(secondAngle), int16_t(line), int16_t(length)};
}

TEST(PairSimilarity, ScoresAgreementAndRejectsLargeDifferences) {
  struct Case {
    const char* what;
    MinutiaPair t;
    uint8_t deviationB2, kindA2, kindB2;
    int z;
  };
  const MinutiaPair s = Pair(20, 40, 100);
  const Case cases[] = {
      {"identical", Pair(20, 40, 100), 10, 0x20, 0x20, 14},
      {"length 12 apart", Pair(20, 40, 112), 10, 0x20, 0x20, 2},
      {"length 13 apart", Pair(20, 40, 113), 10, 0x20, 0x20, -1},
      {"second angle 10 apart", Pair(20, 50, 100), 10, 0x20, 0x20, -1},
      {"angles 3 and 4 apart", Pair(23, 36, 100), 10, 0x20, 0x20, 9},
      {"deviation 30 apart", Pair(20, 40, 100), 40, 0x20, 0x20, -1},
      {"kind of a differs", Pair(20, 40, 100), 10, 0x60, 0x20, 10},
      {"both kinds differ", Pair(20, 40, 100), 10, 0x60, 0x60, 7},
      {"anisotropy 32 apart", Pair(20, 40, 100), 10, 0x00, 0x00, 7},
  };
  const MatchTemplate first = Decoded(MakeRecord({{0, 0, 0, 10, 0x20}, {0, 0, 0, 10, 0x20}}));
  for (const Case& c : cases) {
    const MatchTemplate second =
        Decoded(MakeRecord({{0, 0, 0, 10, c.kindA2}, {0, 0, 0, c.deviationB2, c.kindB2}}));
    EXPECT_EQ(PairSimilarity(s, c.t, first, second), c.z) << c.what;
  }
}

// Two identical one-pair templates for the stages that need minutiae.
std::unique_ptr<ComparisonState> StateWithTwoMinutiae() {
  auto s = std::make_unique<ComparisonState>();
  s->templates.first = Decoded(MakeRecord({{100, 100, 0}, {150, 100, 0}}));
  s->templates.second = s->templates.first;
  return s;
}

TEST(SearchPairWindow, MatchesAcrossZeroAndRestartsTheNextScan) {
  auto s = StateWithTwoMinutiae();
  s->tables.first.count = 3;
  s->tables.first.entries[0] = Pair(50, 50, 60);
  s->tables.first.entries[1] = Pair(100, 100, 60);
  s->tables.first.entries[2] = Pair(252, 252, 60);
  s->tables.second.count = 2;
  s->tables.second.entries[0] = Pair(2, 2, 60);
  s->tables.second.entries[1] = Pair(45, 45, 60);
  SearchPairWindow(s->templates, s->tables, s->window);
  ASSERT_EQ(s->window.count, 2);
  EXPECT_EQ(s->window.list[0].t, 0);
  EXPECT_EQ(s->window.list[0].s, 2);  // 2 and 252 are 6 apart
  EXPECT_EQ(s->window.list[1].t, 1);
  EXPECT_EQ(s->window.list[1].s, 0);  // reached only because the scan restarted at 0
  EXPECT_EQ(s->window.sum, s->window.list[0].z + s->window.list[1].z);
}

TEST(SearchPairWindow, CandidateThatFillsTheListDoesNotVote) {
  auto s = StateWithTwoMinutiae();
  s->tables.first.count = 1;
  s->tables.first.entries[0] = Pair(10, 10, 60);
  for (int t = 0; t < 1000; ++t) s->tables.second.entries[t] = Pair(10, 10, 60);
  s->tables.second.count = 1000;
  // 1000 identical entries give 1000 candidates of 14: the list is not full.
  SearchPairWindow(s->templates, s->tables, s->window);
  EXPECT_EQ(s->window.count, 1000);
  EXPECT_EQ(s->window.sum, 14000);
  EXPECT_EQ(s->window.rotation_histogram[0], 28000);

  s->tables.first.count = 2;
  s->tables.first.entries[1] = Pair(11, 11, 60);
  SearchPairWindow(s->templates, s->tables,
                   s->window);  // two candidates (14 and 13) per entry: full at the 750th
  EXPECT_EQ(s->window.count, 1500);
  EXPECT_EQ(s->window.list[1499].t, 749);
  EXPECT_EQ(s->window.sum, 750 * 14);  // the 750th entry's best is still added
  EXPECT_EQ(s->window.rotation_histogram[0], 2 * (750 * 14 + 749 * 13));
}

TEST(EstimateRotation, UsesTheWeightedPeakOr246WhenNoBinStandsOut) {
  struct Case {
    int bin, votes, rotation;
  };
  // A single vote spreads over ten smoothed bins starting 4 below it; their
  // mean rounds up by one.
  for (const Case c : {Case{20, 30, 21}, Case{20, 20, 246}, Case{63, 100, 64}, Case{0, 0, 246},
                       Case{254, 50, 255}}) {
    std::array<int32_t, kRotationBins> h{};
    h[c.bin] = c.votes;
    PairTable table;
    table.count = 0;
    MatchTemplate first;
    int rotation = -1;
    const int degrees = EstimateRotation(0, 0, h, table, first, rotation);
    EXPECT_EQ(rotation, c.rotation) << c.bin << " " << c.votes;
    EXPECT_EQ(degrees, c.rotation * 360 / 256);
  }
}

// The smoothing and the peak as plainly defined (every bin summed around
// the circle, the first bin of the largest value), on random histograms:
// sparse ones with ties between peaks, and ones crowded at both ends.
TEST(EstimateRotation, SmoothsAndFindsThePeakAsPlainlyDefined) {
  std::mt19937 random(41);
  for (int round = 0; round < 500; ++round) {
    std::array<int32_t, kRotationBins> h{};
    const int votes = 1 + int(random() % 40);
    for (int v = 0; v < votes; ++v) {
      const int bin = round % 2 ? int(random() % 256) : (250 + int(random() % 12)) % 256;
      h[bin] += int(random() % 3) * 7;
    }
    std::array<int32_t, kRotationBins> smooth{};
    for (int k = 0; k < kRotationBins; ++k)
      for (int m = k - 5; m <= k + 4; ++m) smooth[k] += h[(m + 256) % 256];
    int peak = 0;
    for (int k = 0; k < kRotationBins; ++k)
      if (smooth[k] > smooth[peak]) peak = k;
    int64_t sw = 0, sj = 0;
    for (int j = peak - 10; j <= peak + 9; ++j) {
      const int64_t v = smooth[(j + 256) % 256];
      if (v > smooth[peak] / 2 && v > 20) {
        sw += v - smooth[peak] / 2;
        sj += (j + 10) * (v - smooth[peak] / 2);
      }
    }
    const int64_t mean = sw == 0 ? 0 : sj / sw + (2 * (sj % sw) >= sw);
    const int rotation = RotationOfVotes(h);
    EXPECT_EQ(h, smooth) << round;
    ASSERT_EQ(rotation, (mean - 10 + 512) % 256) << round;
  }
}

TEST(EstimateRotation, TurnsTheFirstTemplateAboutTheReferencePoint) {
  std::array<int32_t, kRotationBins> h{};
  h[63] = 100;  // rotation 64: a quarter turn, 90 degrees
  MatchTemplate first = Decoded(MakeRecord({{110, 100, 0}}));
  first.minutiae[0].direction = 250;
  first.singular_count = 2;
  first.singular[0] = {100, 80, 90};
  first.singular[1] = {100, 100, -1};
  PairTable table;
  table.count = 1;
  table.entries[0] = Pair(0, 0, 50, 200);
  int rotation = 0;
  EXPECT_EQ(EstimateRotation(100, 100, h, table, first, rotation), 90);
  EXPECT_EQ(first.minutiae[0].x, 100);
  EXPECT_EQ(first.minutiae[0].y, 90);  // turned counter-clockwise on the screen
  EXPECT_EQ(first.minutiae[0].direction, (250 + 64) % 256);
  EXPECT_EQ(table.entries[0].line_direction, (200 + 64) % 256);
  EXPECT_EQ(first.singular[0].x, 80);
  EXPECT_EQ(first.singular[0].y, 100);
  EXPECT_EQ(first.singular[0].direction, 64 + 64);  // degrees to binary, then turned
  EXPECT_EQ(first.singular[1].direction, -1);
}

TEST(VoteShift, VotesTheTruncatedMeanOffset) {
  struct Case {
    int dxa, dxb, bin;
  };
  for (const Case c : {Case{-3, 4, 500}, Case{-3, -4, 497}, Case{10, 22, 516}, Case{0, 13, -1},
                       Case{495, 499, 997}, Case{496, 500, -1}}) {
    const MatchTemplate first = Decoded(MakeRecord({{0, 100, 0}, {50, 100, 0}}));
    const MatchTemplate second = Decoded(MakeRecord({{c.dxa, 103, 0}, {50 + c.dxb, 103, 0}}));
    PairTable table;
    table.count = 1;
    table.entries[0] = Pair(0, 0, 50);
    std::array<int32_t, kShiftBins> hx{}, hy{};
    VoteShift({0, 0, 5}, table, table, first, second, hx, hy);
    if (c.bin < 0) {
      EXPECT_EQ(std::accumulate(hx.begin(), hx.end(), 0), 0) << c.dxa << " " << c.dxb;
    } else {
      EXPECT_EQ(hx[c.bin], 5) << c.dxa << " " << c.dxb;
      EXPECT_EQ(hy[503], 5);
    }
  }
}

TEST(ShiftPeak, AveragesTheBinsNearThePeak) {
  std::array<int32_t, kShiftBins> h{};
  EXPECT_EQ(ShiftPeak(h), 0);  // no votes: no shift (not -500)
  h[510] = 9;
  EXPECT_EQ(ShiftPeak(h), 10);  // smoothed bins 506..515, mean 510.5 truncated, minus 500
  EXPECT_EQ(h[506], 9);
  EXPECT_EQ(h[505], 0);
  std::array<int32_t, kShiftBins> edge{};
  edge[2] = 7;  // smoothing leaves the first five bins empty
  EXPECT_EQ(ShiftPeak(edge), 5 - 500 + 1);
}

// The smoothing and peak search written out over the whole histogram.
int PlainShiftPeak(std::array<int32_t, kShiftBins>& h) {
  std::array<int32_t, kShiftBins> smoothed{};
  for (int m = 5; m <= kShiftBins - 6; ++m)
    for (int k = m - 5; k <= m + 4; ++k) smoothed[m] += h[k];
  h = smoothed;
  int peak = 0;
  for (int k = 1; k < kShiftBins; ++k)
    if (h[k] > h[peak]) peak = k;
  const int64_t threshold = 2 * int64_t{h[peak]} / 3;
  int64_t sw = 0, sk = 0;
  for (int k = std::max(0, peak - 10); k <= std::min(kShiftBins - 1, peak + 9); ++k)
    if (h[k] > threshold) {
      sw += h[k];
      sk += int64_t{k} * h[k];
    }
  return sw == 0 ? 0 : int(sk / sw) - kShiftOffset;
}

// Few votes anywhere, the first and last bins included, and now and then
// negative bins (which votes never give, but the definition covers).
TEST(ShiftPeak, AgreesWithThePlainSmoothingOnSparseHistograms) {
  std::mt19937 random(17);
  const int edges[] = {0, 1, 4, 5, 6, 9, 10, 989, 990, 993, 994, 995, 998, 999};
  for (int round = 0; round < 3000; ++round) {
    std::array<int32_t, kShiftBins> h{};
    const int votes = 1 + int(random() % 6);
    for (int v = 0; v < votes; ++v) {
      const int bin =
          random() % 3 == 0 ? edges[random() % std::size(edges)] : int(random() % kShiftBins);
      h[bin] += round % 10 == 0 ? int(random() % 41) - 20 : 1 + int(random() % 14);
    }
    std::array<int32_t, kShiftBins> plain = h;
    const int expected = PlainShiftPeak(plain);
    EXPECT_EQ(ShiftPeak(h), expected) << "round " << round;
    EXPECT_EQ(h, plain) << "round " << round;  // the smoothed histogram stays behind
  }
}

TEST(PeakSharpness, DividesTenTimesThePeakValueByItsRunWidth) {
  std::array<int32_t, kShiftBins> hx{}, hy{};
  for (int k = 500; k < 510; ++k) hx[k] = 100;  // run 500..509: width 11 between the failing bins
  hy[300] = 40;
  int sx = -1, sy = -1;
  PeakSharpness(hx, hy, sx, sy);
  EXPECT_EQ(sx, 10 * 100 / 11);
  EXPECT_EQ(sy, 10 * 40 / 2);
  hx[505] = 2001;  // too high a peak: both 0
  PeakSharpness(hx, hy, sx, sy);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  std::array<int32_t, kShiftBins> flat{};
  flat[10] = 19;  // range below 20
  PeakSharpness(flat, flat, sx, sy);
  EXPECT_EQ(sx, 0);
  hy.fill(0);
  hx[505] = 100;
  PeakSharpness(hx, hy, sx, sy);  // an axis without votes is not sharp
  EXPECT_EQ(sx, 10 * 100 / 11);
  EXPECT_EQ(sy, 0);
}

TEST(CheckPairPositions, ToleranceGrowsWithDistanceFromTheReferencePoint) {
  struct Case {
    int distance, error;
    bool passes;
  };
  // P = 400: 9 at the reference point (errors up to 8), 12 beyond 150 pixels.
  for (const Case c : {Case{0, 8, true}, Case{0, 9, false}, Case{100, 10, true},
                       Case{100, 11, false}, Case{151, 11, true}, Case{151, 12, false}}) {
    const MatchTemplate first = Decoded(MakeRecord({{100 + c.distance, 100, 0}, {50, 300, 0}}));
    const MatchTemplate second =
        Decoded(MakeRecord({{100 + c.distance, 100 - c.error, 0}, {50, 300, 0}}));
    PairTable table;
    table.count = 1;
    table.entries[0] = Pair(0, 0, 50);
    EXPECT_EQ(CheckPairPositions({0, 0, 1}, table, table, second, first, 100, 100, 400), c.passes)
        << c.distance << " " << c.error;
  }
  // The other minutia pair must agree as well.
  const MatchTemplate first = Decoded(MakeRecord({{100, 100, 0}, {50, 300, 0}}));
  const MatchTemplate second = Decoded(MakeRecord({{100, 100, 0}, {50, 320, 0}}));
  PairTable table;
  table.count = 1;
  table.entries[0] = Pair(0, 0, 50);
  EXPECT_FALSE(CheckPairPositions({0, 0, 1}, table, table, second, first, 100, 100, 400));
}

TEST(PositionTolerance, TwelveTimesTheSmallerSpacingCappedAt50AndAtLeast400) {
  struct Case {
    int a, b, p;
  };
  for (const Case c :
       {Case{20, 60, 400}, Case{40, 45, 480}, Case{60, 70, 600}, Case{-5, 40, 400}}) {
    MatchTemplate first, second;
    first.ridge_spacing = int16_t(c.a);
    second.ridge_spacing = int16_t(c.b);
    EXPECT_EQ(PositionTolerance(first, second), c.p);
  }
}

std::unique_ptr<ComparisonState> StateWithKept(const std::vector<PairCandidate>& kept) {
  auto s = std::make_unique<ComparisonState>();
  s->window.count = 0;
  s->kept.count = 0;
  for (const PairCandidate& c : kept) {
    s->window.list[s->window.count] = c;
    s->kept.list[s->kept.count++] = s->window.count++;
  }
  return s;
}

TEST(GroupCandidates, JoinsThroughSharedEntriesOnceAndLetsLaterTiesWin) {
  // The third shares its t with the first and its s with the second: it
  // bridges them, and the second joins on the next pass.
  auto s = StateWithKept({{1, 1, 5}, {2, 2, 9}, {1, 2, 9}, {7, 7, 3}});
  GroupCandidates(s->window, s->kept, s->groups);
  EXPECT_EQ(s->groups.count, 2);
  EXPECT_EQ(s->groups.leaders, 2);
  EXPECT_EQ(s->kept.count, 2);
  EXPECT_EQ(s->kept.list[0], 0);
  EXPECT_EQ(s->kept.list[1], 3);
  EXPECT_EQ(s->groups.leader_sum, 9 + 3);
  EXPECT_EQ(s->groups.best[0].t, 2);  // {2, 2, 9} joined after {1, 2, 9}: the later tie wins
  EXPECT_EQ(s->groups.best[0].s, 2);
  EXPECT_EQ(s->groups.best[1].t, 7);
}

TEST(GroupCandidates, TheFiveHundredthGroupEndsGroupingUnsummed) {
  std::vector<PairCandidate> kept;
  for (int k = 0; k < 503; ++k) kept.push_back({int16_t(k), int16_t(k), 1});
  auto s = StateWithKept(kept);
  GroupCandidates(s->window, s->kept, s->groups);
  EXPECT_EQ(s->groups.count, 500);
  EXPECT_EQ(s->groups.leader_sum, 499);
  EXPECT_EQ(s->groups.leaders, 503);  // the ungrouped rest stays in the kept list
  EXPECT_EQ(s->groups.best[499].t, 499);
}

TEST(KeepRotationConsistent, SumsRunBestsAndLeavesTheFillingCandidateOutOfTheSum) {
  auto s = StateWithTwoMinutiae();
  s->tables.first.count = 1;
  s->tables.first.entries[0] = Pair(0, 0, 50, 100);
  s->tables.second.count = 2;
  s->tables.second.entries[0] = Pair(0, 0, 50, 109);
  s->tables.second.entries[1] = Pair(0, 0, 50, 90);  // 10 apart: not consistent
  s->window.count = 0;
  for (int k = 0; k < kMaxCandidates; ++k)
    s->window.list[s->window.count++] = {int16_t(k < 3 ? 0 : k % 2), 0, int16_t(k == 1 ? 9 : 4)};
  KeepRotationConsistent(s->templates, s->tables, s->window, s->kept, s->alignment);
  // Entry 0 candidates: numbers 0..2 and every even number from 4 on.
  EXPECT_EQ(s->kept.count, kMaxKept);
  EXPECT_EQ(s->kept.list[2], 2);
  EXPECT_EQ(s->kept.list[3], 4);
  // One run (all t = 0): its best is 9. All 750 kept candidates voted for shift 0.
  EXPECT_EQ(s->alignment.rotation_sum, 9);
  EXPECT_EQ(s->alignment.shift_histogram_x[500], 9 + 749 * 4);
}

}  // namespace

namespace {

// The window search as plainly defined, one entry at a time, for comparison
// with the indexed search.
void PlainWindowSearch(ComparisonState& s) {
  s.window.count = 0;
  s.window.sum = 0;
  s.window.rotation_histogram.fill(0);
  int start = 0;
  const int last = s.tables.first.count - 1;
  for (int t = 0; t < s.tables.second.count; ++t) {
    const MinutiaPair& pt = s.tables.second.entries[t];
    int best = 0;
    bool found = false;
    const int saved = start;
    for (int k = start; k <= last; ++k) {
      const MinutiaPair& pk = s.tables.first.entries[k];
      if (Difference(BinaryAngle{pk.first_angle}, BinaryAngle{pt.first_angle}) >= 10) {
        if (found) break;
        start = k == last ? saved : k;
        continue;
      }
      found = true;
      if (std::abs(pk.first_angle - pt.first_angle) > 246) start = 0;
      const int z = PairSimilarity(pk, pt, s.templates.first, s.templates.second);
      if (z < 0) continue;
      if (s.window.count < kMaxCandidates - 1) {
        s.window.list[s.window.count++] = {int16_t(t), int16_t(k), int16_t(z)};
        s.window.rotation_histogram[WrapBinary(s.templates.second_directions[pt.first] -
                                               s.templates.first.minutiae[pk.first].direction)] +=
            z;
        s.window.rotation_histogram[WrapBinary(s.templates.second_directions[pt.second] -
                                               s.templates.first.minutiae[pk.second].direction)] +=
            z;
      }
      best = std::max(best, z);
    }
    s.window.sum += best;
  }
}

// The similarity as plainly defined, in signed arithmetic with the general
// root, for comparison with the inlined form.
int PlainPairSimilarity(const MinutiaPair& s, const MinutiaPair& t, const MatchTemplate& first,
                        const MatchTemplate& second) {
  const int d1 = Difference(BinaryAngle{s.first_angle}, BinaryAngle{t.first_angle});
  const int d2 = Difference(BinaryAngle{s.second_angle}, BinaryAngle{t.second_angle});
  const int dl = std::abs(s.length - t.length);
  if (d2 >= 10 || dl >= 13) return -1;
  const MatchMinutia &a = first.minutiae[s.first], &b = first.minutiae[s.second];
  const MatchMinutia &a2 = second.minutiae[t.first], &b2 = second.minutiae[t.second];
  const int agreement = 14 - IntSqrt(d1 * d1 + d2 * d2 + dl * dl);
  const int ca = 30 - std::abs(a.deviation - a2.deviation);
  const int cb = 30 - std::abs(b.deviation - b2.deviation);
  if (agreement <= 0 || ca <= 0 || cb <= 0) return -1;
  const int ea = 64 - std::abs((a.kind_byte & 63) - (a2.kind_byte & 63));
  const int eb = 64 - std::abs((b.kind_byte & 63) - (b2.kind_byte & 63));
  int z = (((IntSqrt(ca * cb) * agreement + 15) / 30) * IntSqrt(ea * eb) + 32) / 64;
  if ((a.kind_byte >> 6) != (a2.kind_byte >> 6)) z = z * 3 / 4;
  if ((b.kind_byte >> 6) != (b2.kind_byte >> 6)) z = z * 3 / 4;
  return z;
}

// Eight minutiae whose deviations, kinds, anisotropies and directions vary,
// so that every factor of the similarity and every rotation vote is tried.
template <class Next>
void FillRandomMinutiae(ComparisonState& s, Next& next) {
  for (MatchTemplate* t : {&s.templates.first, &s.templates.second}) {
    t->minutia_count = 8;
    for (int k = 0; k < 8; ++k) {
      MatchMinutia& m = t->minutiae[k];
      m.deviation = uint8_t(next(45));
      m.kind_byte = uint8_t(next(256));
      m.direction = int16_t(next(256));
    }
  }
  for (int k = 0; k < 8; ++k) s.templates.second_directions[k] = next(256);
}

TEST(PairSimilarity, EqualsThePlainFormulaOnRandomPairs) {
  std::mt19937 random(23);
  auto next = [&random](int range) { return int(random() % uint32_t(range)); };
  auto s = std::make_unique<ComparisonState>();
  int scored = 0;
  for (int round = 0; round < 20000; ++round) {
    FillRandomMinutiae(*s, next);
    const int a = next(256), b = next(256), length = 35 + next(200);
    auto near = [&](int v, int gap) { return v + next(2 * gap + 1) - gap; };
    const MinutiaPair p{int16_t(next(8)), int16_t(next(8)), int16_t(a), int16_t(b), 0,
                        int16_t(length)};
    const MinutiaPair q{int16_t(next(8)),
                        int16_t(next(8)),
                        int16_t(near(a, 9) & 255),
                        int16_t(near(b, 11) & 255),
                        0,
                        int16_t(near(length, 14))};
    const int z = PairSimilarity(p, q, s->templates.first, s->templates.second);
    ASSERT_EQ(z, PlainPairSimilarity(p, q, s->templates.first, s->templates.second)) << round;
    scored += z > 0;
  }
  EXPECT_GT(scored, 2000);  // the random pairs reach the scoring, not only the rejections
}

TEST(SearchPairWindow, IndexedSearchEqualsThePlainScan) {
  uint32_t seed = 5;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(range));
  };
  for (int round = 0; round < 400; ++round) {
    auto fast = StateWithTwoMinutiae();
    FillRandomMinutiae(*fast, next);
    // Clustered angles (at either end of the circle, across 0, or with a gap
    // between the two ends) and sparse ones, so that scans across 0 start
    // inside, between and after the two runs of a window.
    const int spread = std::array{256, 24, 8}[round % 3];
    const int centre = std::array{0, 240, 250, 5, 252}[round / 3 % 5];
    auto fill = [&](PairTable& table, int count, bool sorted) {
      std::vector<MinutiaPair> pairs;
      for (int k = 0; k < count; ++k) {
        const int angle = centre + next(spread);
        pairs.push_back({int16_t(next(8)), int16_t(next(8)), int16_t(angle % 256),
                         int16_t(next(256)), 0, int16_t(35 + next(40))});
      }
      if (sorted)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const MinutiaPair& a, const MinutiaPair& b) {
                           return a.first_angle < b.first_angle;
                         });
      table.count = count;
      for (int k = 0; k < count; ++k) table.entries[k] = pairs[k];
    };
    fill(fast->tables.first, 1 + next(120), true);
    // The second table in any order: each scan starts where the last one
    // left start, whatever its angle.
    fill(fast->tables.second, 1 + next(120), round % 4 != 3);
    auto plain = std::make_unique<ComparisonState>(*fast);
    // Tables as the comparison prepares them (angles 0..255, lengths from
    // 35, the first sorted) need not be checked: the same search either way.
    auto prepared = std::make_unique<ComparisonState>(*fast);
    prepared->tables.as_prepared = true;
    SearchPairWindow(fast->templates, fast->tables, fast->window);
    SearchPairWindow(prepared->templates, prepared->tables, prepared->window);
    PlainWindowSearch(*plain);
    ASSERT_EQ(prepared->window.count, fast->window.count) << round;
    EXPECT_EQ(prepared->window.sum, fast->window.sum) << round;
    EXPECT_EQ(prepared->window.rotation_histogram, fast->window.rotation_histogram) << round;
    ASSERT_LT(plain->window.count, kMaxCandidates);
    ASSERT_EQ(fast->window.count, plain->window.count) << round;
    EXPECT_EQ(fast->window.sum, plain->window.sum) << round;
    EXPECT_EQ(fast->window.rotation_histogram, plain->window.rotation_histogram) << round;
    for (int k = 0; k < fast->window.count; ++k) {
      EXPECT_EQ(fast->window.list[k].t, plain->window.list[k].t);
      EXPECT_EQ(fast->window.list[k].s, plain->window.list[k].s);
      EXPECT_EQ(fast->window.list[k].z, plain->window.list[k].z);
    }
  }
}

// The rotation's sum taken before anything is turned equals the sum the
// turned table gives, on random candidate lists: runs of one second-table
// entry, line directions near the rotation and across 0, lists long enough
// to fill the kept list.
TEST(KeepRotationConsistent, SumBeforeTheTurnEqualsTheSumAfterIt) {
  std::mt19937 random(31);
  auto next = [&random](int range) { return int(random() % uint32_t(range)); };
  int kept = 0;
  for (int round = 0; round < 300; ++round) {
    auto s = StateWithTwoMinutiae();
    s->tables.first.count = 1 + next(200);
    s->tables.second.count = 1 + next(200);
    // A rotation standing out from the votes, and line directions that agree
    // with it more or less often.
    const int peak = next(256), centre = 250 + next(12), spread = round % 2 ? 14 : 256;
    s->window.rotation_histogram[peak] = 1000;
    for (int k = 0; k < s->tables.first.count; ++k)
      s->tables.first.entries[k] = Pair(0, 0, 50, (centre + next(spread)) & 255);
    for (int k = 0; k < s->tables.second.count; ++k)
      s->tables.second.entries[k] = Pair(0, 0, 50, (centre + peak + next(spread)) & 255);
    s->window.count = round % 5 == 4 ? kMaxCandidates : next(kMaxCandidates);
    for (int i = 0, t = 0; i < s->window.count; ++i) {
      t = std::min(t + (next(3) == 0), s->tables.second.count - 1);
      s->window.list[i] = {int16_t(t), int16_t(next(s->tables.first.count)), int16_t(next(15))};
      s->window.rotation_histogram[next(256)] += next(15);
    }
    auto turned = std::make_unique<ComparisonState>(*s);
    const int rotation = RotationOfVotes(s->window.rotation_histogram);
    const int sum = RotationConsistentSum(s->tables, s->window, rotation);
    EstimateRotation(0, 0, turned->window.rotation_histogram, turned->tables.first,
                     turned->templates.first, turned->alignment.rotation);
    ASSERT_EQ(turned->alignment.rotation, rotation);
    EXPECT_EQ(turned->window.rotation_histogram, s->window.rotation_histogram);
    KeepRotationConsistent(turned->templates, turned->tables, turned->window, turned->kept,
                           turned->alignment);
    ASSERT_EQ(sum, turned->alignment.rotation_sum) << round;
    kept += turned->kept.count == kMaxKept;
  }
  EXPECT_GT(kept, 0);  // some lists fill the kept list
}

// The pre-filter's lane mask (one instruction on SSE2) against the portable
// one, for every mask.
TEST(WindowLaneBits, EqualsLaneBitsForEveryMask) {
  for (uint32_t bits = 0; bits < 0x10000; ++bits)
    ASSERT_EQ(WindowLaneBits(BitLanes(bits)), LaneBits(BitLanes(bits))) << bits;
}

}  // namespace
