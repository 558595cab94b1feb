// Comparison results of print-like impressions and of sample templates,
// pinned: any change to the matcher's arithmetic, loop orders or tie rules
// shows up here, so that speed work can show it changed nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "digest.h"
#include "impression_fixtures.h"
#include "match/compare/match_finger.h"
#include "match/compare/match_templates.h"
#include "match_fixtures.h"
#include "sample_template_fixtures.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using namespace zentrova;
using zentrova_test::Record;

constexpr int kFingers = 8;
constexpr int kImpressions = 4;

// Impression i of finger f at index f * kImpressions + i, unscrambled.
std::vector<Record> Impressions() {
  std::vector<Record> out;
  for (int f = 0; f < kFingers; ++f) {
    const auto finger = zentrova_test::MakeFinger(uint32_t(100 + f));
    for (int i = 0; i < kImpressions; ++i) out.push_back(zentrova_test::MakeImpression(finger, i));
  }
  return out;
}

using zentrova_test::Digest;

// MatchFinger at level 2 on records[first] and records[second]: its result
// and the score it reports.
struct Case {
  int first, second, result, score;
};

template <size_t N>
void ExpectResults(const std::vector<Record>& records, const Case (&cases)[N]) {
  for (const Case& c : cases) {
    const Record a = zentrova_test::Scrambled(records[c.first]);
    const Record b = zentrova_test::Scrambled(records[c.second]);
    int32_t score = 0;
    EXPECT_EQ(MatchFingerScore(a.data(), b.data(), 2, &score), c.result)
        << c.first << " " << c.second;
    EXPECT_EQ(score, c.score) << c.first << " " << c.second;
  }
}

TEST(MatchResultsPinned, ScoresOfGenuineAndImpostorPairs) {
  const auto records = Impressions();
  // Genuine pairs from clean to poor impressions, and impostors.
  const Case cases[] = {
      {0, 0, 1, 1521},     {0, 1, 1, 290},     {1, 3, 1, 67},       {3, 1, -101, 0},
      {17, 16, 1, 417},    {10, 8, 1, 65},     {30, 29, 1, 64},     {20, 22, 1, 68},
      {9, 11, -101, 44},   {14, 13, -101, 32}, {15, 12, -101, -11}, {11, 9, -101, -61},
      {12, 15, -101, -62}, {0, 4, -101, 0},
  };
  ExpectResults(records, cases);
}

struct Digests {
  uint64_t verify, correspond, single;
};

// Every ordered pair, the second template changing in the outer loop as in
// a one-to-many search: MatchFinger's result and score, the correspondence
// mode's record, and a single pass without pre-alignment.
Digests EveryPair(const std::vector<Record>& records) {
  Digest verify, correspond, single;
  for (size_t j = 0; j < records.size(); ++j)
    for (size_t i = 0; i < records.size(); ++i) {
      const Record a = zentrova_test::Scrambled(records[i]);
      const Record b = zentrova_test::Scrambled(records[j]);
      int32_t score = 0;
      verify.Add(MatchFingerScore(a.data(), b.data(), 2, &score));
      verify.Add(score);

      MatchCorrespondence c;
      int trySingular = 1;
      correspond.Add(MatchTemplates(records[i].data(), records[j].data(), c,
                                    {MatchMode::kCorrespond, 0}, trySingular));
      correspond.Add(trySingular);
      for (int k = 0; k < 6; ++k) correspond.Add((&c.count)[k]);
      for (int k = 0; k < c.count; ++k) {
        correspond.Add(c.first_index[k]);
        correspond.Add(c.second_index[k]);
      }

      trySingular = 0;
      single.Add(MatchTemplates(records[i].data(), records[j].data(), c, {MatchMode::kVerify, 45},
                                trySingular));
    }
  return {verify.h, correspond.h, single.h};
}

TEST(MatchResultsPinned, EveryPairOfImpressionsInEveryMode) {
  const Digests d = EveryPair(Impressions());
  EXPECT_EQ(d.verify, 0x103a29688611356cull);
  EXPECT_EQ(d.correspond, 0x02ed10bc4216dc0cull);
  EXPECT_EQ(d.single, 0xf4bb8cae57ba55e2ull);
}

// The sample templates, unscrambled.
std::vector<Record> SampleRecords() {
  std::vector<Record> out;
  for (const auto& t : zentrova_test::kSampleTemplates)
    out.push_back(zentrova_test::Scrambled(t.scrambled));
  return out;
}

TEST(MatchResultsPinned, SampleTemplates) {
  const auto records = SampleRecords();
  // Genuine pairs of the three sample fingers, and impostors.
  const Case cases[] = {
      {0, 0, 1, 999},  {0, 1, 1, 535},  {0, 2, 1, 446},  {1, 0, 1, 432},
      {1, 2, 1, 1132}, {3, 4, 1, 331},  {4, 5, 1, 297},  {6, 7, 1, 393},
      {8, 6, 1, 336},  {0, 3, -101, 0}, {4, 8, -101, 0},
  };
  ExpectResults(records, cases);
  const Digests d = EveryPair(records);
  EXPECT_EQ(d.verify, 16430512052585449459ull);
  EXPECT_EQ(d.correspond, 5783649193434054848ull);
  EXPECT_EQ(d.single, 5069789162732093870ull);
}

// Templates of the first two impressions of every finger of the real sets,
// every ordered pair at level 2, the first template changing in the outer
// loop (as when one probe, passed first, meets a gallery) and then the
// second: the same results either way, pinned.
TEST(MatchResultsPinned, EveryPairOfRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  std::vector<Record> scrambled;
  for (const char* set : zentrova_test::kDataSets)
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression = 1; impression <= 2; ++impression) {
        auto image = zentrova_test::LoadPrint(
            set, std::to_string(finger) + "_" + std::to_string(impression));
        ASSERT_TRUE(image);
        Record t{};
        if (ExtractFeatures(image->pixels.data(), image->width, image->height, t.data()) == 1)
          scrambled.push_back(t);
      }
  const size_t n = scrambled.size();
  ASSERT_GE(n, 50u);
  std::vector<int32_t> firstOuter(2 * n * n), secondOuter(2 * n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      int32_t* slot = &firstOuter[2 * (i * n + j)];
      slot[0] = MatchFingerScore(scrambled[i].data(), scrambled[j].data(), 2, &slot[1]);
    }
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < n; ++i) {
      int32_t* slot = &secondOuter[2 * (i * n + j)];
      slot[0] = MatchFingerScore(scrambled[i].data(), scrambled[j].data(), 2, &slot[1]);
    }
  EXPECT_EQ(firstOuter, secondOuter);
  // A search that wants only decisions may cut a comparison short: never
  // another decision, at any level.
  auto workspace = std::make_unique<MatchWorkspace>();
  for (size_t i = 0; i < n; ++i) {
    ClearRecord a;
    Unscramble(scrambled[i].data(), a);
    for (size_t j = 0; j < n; ++j) {
      ClearRecord b;
      Unscramble(scrambled[j].data(), b);
      for (int level = 0; level <= 4; ++level) {
        int32_t exact = 0, cut = 0;
        const int decision =
            MatchFingerScore(scrambled[i].data(), scrambled[j].data(), level, &exact);
        EXPECT_EQ(MatchClearRecords(a, b, level, &cut, true, workspace.get()), decision)
            << i << " " << j << " level " << level << " score " << exact;
        // Nor does MatchFinger, which reports no score.
        EXPECT_EQ(MatchFinger(scrambled[i].data(), scrambled[j].data(), level), decision)
            << i << " " << j << " level " << level << " score " << exact;
      }
    }
  }
  Digest d;
  for (int32_t v : firstOuter) d.Add(v);
  EXPECT_EQ(n, 51u);
  EXPECT_EQ(d.h, 17483583183476278764ull);
}

}  // namespace
