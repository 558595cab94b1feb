// Decisions at the edge of a level's threshold, on the real pairs of the
// data folder that reach it (the synthetic samples never do): each pair,
// compared first against second, scores exactly the threshold of its level
// (and matches) or one below it (and does not), through every entry point
// that decides. A threshold or a comparison moved by one either way turns
// one side's pairs around. Skips without the data.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "real_boundary_pairs.h"
#include "test_support.h"
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

namespace {

using Template = std::array<uint8_t, ZENTROVA_TEMPLATE_SIZE>;

using zentrova_test::BoundaryPair;
using zentrova_test::kBoundaryPairs;
using zentrova_test::kThresholds;

Template Extracted(const std::string& set, const std::string& name) {
  Template t{};
  auto image = zentrova_test::LoadPrint(set, name);
  EXPECT_TRUE(image.has_value()) << set << " " << name;
  if (image) {
    EXPECT_EQ(ExtractFeatures(image->pixels.data(), 280, 320, t.data()), ZENTROVA_OK);
  }
  return t;
}

std::vector<uint8_t> Gallery(const std::vector<const Template*>& entries) {
  std::vector<uint8_t> g;
  for (const Template* t : entries) g.insert(g.end(), t->begin(), t->end());
  return g;
}

using Pair = std::tuple<int32_t, int32_t, int32_t>;

int32_t ZENTROVA_CALL CollectPairs(void* user, int32_t first, int32_t second, int32_t score,
                                   int64_t, int64_t) {
  if (first >= 0) static_cast<std::set<Pair>*>(user)->emplace(first, second, score);
  return 0;
}

class RealPairBoundary : public testing::TestWithParam<BoundaryPair> {};

TEST_P(RealPairBoundary, DecidesTheSameEverywhere) {
  ZENTROVA_REQUIRE_DATA();
  const BoundaryPair& p = GetParam();
  const bool matches = p.score >= kThresholds[p.level];
  const int32_t decision = matches ? ZENTROVA_OK : ZENTROVA_NO_MATCH;
  const Template first = Extracted(p.first_set, p.first);
  const Template second = Extracted(p.second_set, p.second);
  // Prints of other fingers that do not match the first at the level fill
  // the gallery around the boundary entry.
  const Template other_a = Extracted("FVC2002_DB4_B", "101_1");
  const Template other_b = Extracted("FVC2002_DB1_B", "108_1");
  for (const Template* other : {&other_a, &other_b})
    ASSERT_NE(MatchFinger(first.data(), other->data(), p.level), ZENTROVA_OK);

  int32_t score = -1;
  EXPECT_EQ(MatchFingerScore(first.data(), second.data(), p.level, &score), decision);
  EXPECT_EQ(score, p.score);
  EXPECT_EQ(MatchFinger(first.data(), second.data(), p.level), decision);

  // The search, with and without scores (without, it stops as soon as the
  // answer is certain), on one thread and several, and on a search object;
  // the boundary entry first, in the middle and last of the gallery.
  ZentrovaSearch* search = CreateSearch(3);
  ASSERT_NE(search, nullptr);
  const std::vector<std::vector<const Template*>> galleries = {
      {&second}, {&second, &other_a}, {&other_a, &second, &other_b}, {&other_b, &other_a, &second}};
  for (const auto& entries : galleries) {
    const std::vector<uint8_t> gallery = Gallery(entries);
    const int32_t count = int32_t(entries.size());
    int32_t expected_index = 0;
    while (entries[size_t(expected_index)] != &second) ++expected_index;
    for (bool with_scores : {false, true}) {
      for (int32_t threads : {1, 3, 0}) {
        std::vector<int32_t> scores(entries.size(), -1);
        int32_t index = -1;
        const int32_t result =
            threads == 0 ? IdentifyFingerWith(search, first.data(), gallery.data(), count, p.level,
                                              &index, with_scores ? scores.data() : nullptr)
                         : IdentifyFinger(first.data(), gallery.data(), count, p.level, threads,
                                          &index, with_scores ? scores.data() : nullptr);
        EXPECT_EQ(result, decision) << count << " entries, threads " << threads;
        EXPECT_EQ(index, matches ? expected_index : -1);
        if (with_scores) {
          EXPECT_EQ(scores[size_t(expected_index)], p.score);
        }
      }
    }
  }

  // Deduplication compares the earlier entry against the later one.
  const std::vector<uint8_t> pair = Gallery({&first, &second, &other_a});
  for (bool object : {false, true}) {
    std::set<Pair> found;
    const int32_t result =
        object ? FindDuplicatesWith(search, pair.data(), 3, p.level, CollectPairs, &found)
               : FindDuplicates(pair.data(), 3, p.level, 2, CollectPairs, &found);
    EXPECT_EQ(result, ZENTROVA_OK);
    const auto reported = found.lower_bound(Pair{0, 1, INT32_MIN});
    const bool pair_found =
        reported != found.end() && std::get<0>(*reported) == 0 && std::get<1>(*reported) == 1;
    EXPECT_EQ(pair_found, matches) << (object ? "object" : "call");
    if (pair_found) {
      EXPECT_EQ(std::get<2>(*reported), p.score);
    }
  }
  DestroySearch(search);
}

INSTANTIATE_TEST_SUITE_P(RealPairs, RealPairBoundary, testing::ValuesIn(kBoundaryPairs),
                         [](const testing::TestParamInfo<BoundaryPair>& info) {
                           return "Level" + std::to_string(info.param.level) + "Score" +
                                  std::to_string(info.param.score) + "_" +
                                  std::to_string(info.index);
                         });

}  // namespace
