// The templates of every real print and the scores of the sets' usual
// protocol, pinned per set: every build of the library, on every platform
// and instruction set, must give these bytes and scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "digest.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova_test::Digest;
using zentrova_test::Hex;

struct PinnedSet {
  const char* name;
  uint64_t templates;  // result and 480 bytes of every image, in file name order
  uint64_t scores;     // result and score of every protocol comparison at level 2
};

class PrintSet : public testing::TestWithParam<PinnedSet> {};

// A readable name for a test failure, not the parameter's bytes.
void PrintTo(const PinnedSet& set, std::ostream* out) {
  *out << set.name;
}

// Every image's template, then the protocol of the sets: every pair of
// impressions of a finger (fingers 101..110, impressions 1..8) as genuine
// comparisons, the first impressions of every two fingers as impostor ones.
TEST_P(PrintSet, TemplatesAndProtocolScores) {
  ZENTROVA_REQUIRE_DATA();
  const PinnedSet& set = GetParam();
  const auto folder = zentrova_test::DataDir() / (std::string(set.name) + "_280x320");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".pgm") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 80u) << folder;

  Digest templates;
  std::vector<std::vector<uint8_t>> features;
  for (const std::string& name : names) {
    auto image = zentrova_test::LoadPrint(set.name, name);
    ASSERT_TRUE(image) << name;
    std::vector<uint8_t> feature(ZENTROVA_TEMPLATE_SIZE);
    templates.Add(
        ExtractFeatures(image->pixels.data(), image->width, image->height, feature.data()));
    templates.Add(feature.data(), feature.size());
    features.push_back(std::move(feature));
  }

  Digest scores;
  auto compare = [&](int first, int second) {
    int32_t score = 0;
    scores.Add(MatchFingerScore(features[size_t(first)].data(), features[size_t(second)].data(), 2,
                                &score));
    scores.Add(score);
  };
  for (int f = 0; f < 10; ++f)
    for (int a = 0; a < 8; ++a)
      for (int b = a + 1; b < 8; ++b) compare(8 * f + a, 8 * f + b);
  for (int f = 0; f < 10; ++f)
    for (int g = f + 1; g < 10; ++g) compare(8 * f, 8 * g);

  EXPECT_EQ(Hex(templates.h), Hex(set.templates));
  EXPECT_EQ(Hex(scores.h), Hex(set.scores));
}

INSTANTIATE_TEST_SUITE_P(
    RealPrints, PrintSet,
    testing::Values(PinnedSet{"FVC2002_DB1_B", 0x8fc30a75aeacd8a1ull, 0x8d269420083d3566ull},
                    PinnedSet{"FVC2002_DB3_B", 0x0a0da93460de6fc2ull, 0x94eee4e3d1324b78ull},
                    PinnedSet{"FVC2002_DB4_B", 0x9f2715fbb035657aull, 0xf83691a770a23bacull}),
    [](const testing::TestParamInfo<PinnedSet>& info) { return std::string(info.param.name); });

}  // namespace
