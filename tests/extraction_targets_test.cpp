// The whole extraction on every kernel target this build carries and this
// processor runs: the same template, byte for byte, as with the baseline
// table, for the bundled samples and (when the data folder is there) one
// impression of every real finger.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "image/kernels/kernels.h"
#include "template/feature_template.h"
#include "test_support.h"

namespace {

using zentrova::kernels::KernelTarget;

struct Print {
  std::string name;
  std::vector<uint8_t> pixels;
};

// A sample or print that cannot be read is left out without a failure, so the list may come back
// short or empty; the caller has to check for that.
std::vector<Print> Prints() {
  std::vector<Print> prints;
  const std::string samples = std::string(ZENTROVA_SOURCE_DIR) + "/samples/";
  for (const char* name : {"finger1_1", "finger2_2", "finger3_3"})
    if (auto image = zentrova_io::ReadPgm(samples + name + ".pgm"))
      prints.push_back({name, image->pixels});
  if (zentrova_test::HaveData()) {
    for (const char* set : zentrova_test::kDataSets)
      for (int finger = 101; finger <= 110; ++finger) {
        // Varies the impression with the finger, staying within 1 to 8: finger 101 gives 101 % 8 +
        // 1 = 6, so "101_6", and finger 104 gives "104_1".
        const std::string name = std::to_string(finger) + "_" + std::to_string(finger % 8 + 1);
        if (auto image = zentrova_test::LoadPrint(set, name))
          prints.push_back({std::string(set) + "/" + name, image->pixels});
      }
  }
  return prints;
}

struct Extracted {
  int result;
  std::array<uint8_t, zentrova::kTemplateSize> feature{};
  // Part of the comparison too, so a target that leaves different pixels in the caller's buffer
  // fails even when the template agrees.
  std::vector<uint8_t> image;
  bool operator==(const Extracted&) const = default;
};

Extracted Extract(const Print& print) {
  // The extraction gets a mutable buffer, so it works on a copy and the same print can be run
  // again on the next target.
  Extracted e{0, {}, print.pixels};
  e.result = zentrova::ExtractFeatures(e.image.data(), e.feature.data());
  return e;
}

// Goes back to the best table however the test ends.
struct BestKernelsAfterwards {
  ~BestKernelsAfterwards() { zentrova::kernels::RunBestKernels(); }
};

class ExtractionOnEveryTarget : public testing::TestWithParam<KernelTarget> {};

TEST_P(ExtractionOnEveryTarget, GivesTheBaselineTemplates) {
  const KernelTarget target = GetParam();
  if (!zentrova::kernels::ProcessorRuns(target))
    GTEST_SKIP() << "this processor does not run " << zentrova::kernels::TargetName(target);
  const std::vector<Print> prints = Prints();
  // With no prints the loop below would compare nothing and still pass.
  ASSERT_FALSE(prints.empty());
  // Declared before the first switch of tables, so a failed ASSERT, which returns early, also
  // restores the best one.
  const BestKernelsAfterwards restore;
  std::vector<Extracted> baseline;
  // The table chosen here stays in use for later extractions, so all baseline results are gathered
  // before the single switch to the target.
  ASSERT_TRUE(zentrova::kernels::RunKernelTarget(KernelTarget::kBaseline));
  for (const Print& print : prints) baseline.push_back(Extract(print));
  ASSERT_TRUE(zentrova::kernels::RunKernelTarget(target));
  for (size_t i = 0; i < prints.size(); ++i)
    EXPECT_TRUE(Extract(prints[i]) == baseline[i]) << prints[i].name;
}

INSTANTIATE_TEST_SUITE_P(Targets, ExtractionOnEveryTarget,
                         testing::ValuesIn(zentrova::kernels::CompiledTargets().begin(),
                                           zentrova::kernels::CompiledTargets().end()),
                         [](const testing::TestParamInfo<KernelTarget>& info) {
                           // Becomes the suffix of the test's name, where googletest accepts only
                           // letters, digits and underscores.
                           return std::string(zentrova::kernels::TargetName(info.param));
                         });

// A target the build or the processor lacks is refused and changes nothing.
TEST(RunKernelTarget, RefusesATargetItCannotRun) {
  const BestKernelsAfterwards restore;
  const zentrova::kernels::Kernels& best = zentrova::kernels::BestKernels();
  for (const KernelTarget target :
       {KernelTarget::kBaseline, KernelTarget::kAvx2, KernelTarget::kAvx512}) {
    // A null table means the build lacks the target; both conditions must hold for the switch to
    // be accepted.
    const bool runs = zentrova::kernels::KernelsFor(target) != nullptr &&
                      zentrova::kernels::ProcessorRuns(target);
    // Starts each round from the best table; otherwise a refused target would be compared with
    // whatever the previous round selected.
    zentrova::kernels::RunBestKernels();
    EXPECT_EQ(zentrova::kernels::RunKernelTarget(target), runs);
    // Compares addresses, not contents: an accepted target must now be the table in use, and a
    // refused one must leave the initial table in place.
    EXPECT_EQ(&zentrova::kernels::BestKernels(),
              runs ? zentrova::kernels::KernelsFor(target) : &best);
  }
}

}  // namespace
