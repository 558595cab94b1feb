// MatchFingerExplained: the same results as MatchFingerScore, with terms
// that account for the score and say where each comparison ended.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "impression_fixtures.h"
#include "match_fixtures.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova_test::Record;

std::vector<Record> ScrambledImpressions() {
  std::vector<Record> out;
  for (int f = 0; f < 4; ++f) {
    const auto finger = zentrova_test::MakeFinger(uint32_t(100 + f));
    for (int i = 0; i < 3; ++i)
      out.push_back(zentrova_test::Scrambled(zentrova_test::MakeImpression(finger, i)));
  }
  return out;
}

TEST(MatchFingerExplained, AgreesWithMatchFingerScoreAndAccountsForTheScore) {
  const auto records = ScrambledImpressions();
  constexpr std::array<int, 5> kThresholds{30, 45, 60, 80, 100};
  std::set<int32_t> stops;
  for (const Record& a : records)
    for (const Record& b : records)
      for (int level = 0; level <= 4; ++level) {
        int32_t score = 0;
        const int32_t result = MatchFingerScore(a.data(), b.data(), level, &score);
        ZentrovaScoreTerms t;
        ASSERT_EQ(MatchFingerExplained(a.data(), b.data(), level, &t), result);
        ASSERT_EQ(t.score, score);
        if (result == ZENTROVA_REJECTED) {  // pattern classes apart: nothing compared
          EXPECT_EQ(t.pass, 0);
          continue;
        }
        EXPECT_EQ(t.threshold, kThresholds[size_t(level)]);
        ASSERT_TRUE(t.pass == 1 || t.pass == 2);
        stops.insert(t.stop);
        switch (t.stop) {
          case ZENTROVA_MATCH_STOP_WINDOW_SUM:
            EXPECT_LT(t.window_sum, t.threshold);
            EXPECT_EQ(t.score, 0);
            break;
          case ZENTROVA_MATCH_STOP_ROTATION_SUM:
            EXPECT_GE(t.window_sum, t.threshold);
            EXPECT_LT(t.rotation_sum, t.threshold);
            EXPECT_EQ(t.score, 0);
            break;
          case ZENTROVA_MATCH_STOP_SCORED:
            // The score is capped by the base and, after verification,
            // made of the verified score and the singular points' penalty.
            EXPECT_LE(t.score, t.base);
            if (t.verified != 0)
              EXPECT_EQ(t.score, std::min(t.verification, t.base) + t.singular_proximity);
            else
              EXPECT_EQ(t.score, std::min(t.leader_shared * (t.sharp_peak ? 2 : 1), t.base));
            break;
          case ZENTROVA_MATCH_STOP_CONFIRMED:
            EXPECT_GT(t.confirmed, 10);
            EXPECT_EQ(t.score, t.leader_shared);
            break;
          default:
            break;
        }
        // A pass that reached the final score got past both sums.
        if (t.leader_sum != 0) {
          EXPECT_GE(t.window_sum, t.threshold);
          EXPECT_GE(t.rotation_sum, t.threshold);
        }
      }
  // Genuine pairs are scored to the end, impostors stop early.
  EXPECT_TRUE(stops.count(ZENTROVA_MATCH_STOP_SCORED) + stops.count(ZENTROVA_MATCH_STOP_CONFIRMED));
  EXPECT_TRUE(stops.count(ZENTROVA_MATCH_STOP_WINDOW_SUM) +
              stops.count(ZENTROVA_MATCH_STOP_ROTATION_SUM));
}

TEST(MatchFingerExplained, NullTermsOrAnInvalidRecordRunNoPass) {
  const auto records = ScrambledImpressions();
  EXPECT_EQ(MatchFingerExplained(records[0].data(), records[1].data(), 2, nullptr),
            ZENTROVA_INVALID);
  Record broken{};  // unscrambles to garbage that fails validation
  ZentrovaScoreTerms t;
  t.pass = 7;
  EXPECT_EQ(MatchFingerExplained(broken.data(), records[1].data(), 2, &t), ZENTROVA_INVALID);
  EXPECT_EQ(t.pass, 0);
  EXPECT_EQ(t.score, 0);
}

}  // namespace
