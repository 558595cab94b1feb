// The enhancement stages as the extraction runs them on real prints.
#include <algorithm>
#include <string>
#include <vector>

#include "../tools/common/stage_images.h"
#include "extract/extract_types.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

// Records the stages of a whole extraction, then checks their order and the per-pixel ranges of
// the last results.
TEST(RidgeEnhancementPipeline, StagesRunInOrderAndLeaveABinaryMap) {
  ZENTROVA_REQUIRE_DATA();
  const std::vector<std::string> order = {
      "smooth-along-orientation", "smoothed-mean-3x3",      "binarize-local-mean",
      "ridge-density-map",        "ridge-density-box-mean", "binarize-by-density",
      "resmooth-binary",          "refresh-orientation",    "flat-regions",
      "smooth-by-level",          "rebinarize-by-density"};
  for (const char* set : zentrova_test::kDataSets) {
    auto print = zentrova_test::LoadPrint(set, "101_1");
    ASSERT_TRUE(print);
    zentrova_tools::StageRecorder recorder;
    uint8_t feature[ZENTROVA_TEMPLATE_SIZE];
    recorder.Extract(print->pixels.data(), feature);

    // The search resumes at the stage found last, so other stages may lie between the listed ones,
    // but a listed stage that ran too early is not found again.
    auto next = recorder.stages.begin();
    for (const std::string& stage : order) {
      next = std::find_if(next, recorder.stages.end(),
                          [&](const zentrova_tools::StageImage& s) { return s.name == stage; });
      ASSERT_NE(next, recorder.stages.end()) << set << ": " << stage << " missing or out of order";
    }
    const std::vector<uint8_t>& codes = recorder.Find("refresh-orientation")->pixels;
    const std::vector<uint8_t>& flat = recorder.Find("flat-regions")->pixels;
    const std::vector<uint8_t>& binary = recorder.Find("rebinarize-by-density")->pixels;
    // One index serves all three images, which therefore must have the same size.
    for (size_t i = 0; i < codes.size(); ++i) {
      const int code = codes[i] & zentrova::kCodeMask;
      ASSERT_TRUE(code < 120 || code == zentrova::kNoDirection) << set << " pixel " << i;
      ASSERT_LE(flat[i], 1) << set << " pixel " << i;
      // Binarizing leaves background pixels as they were, so they may still hold gray values and
      // are exempt from the two-value check.
      if (codes[i] & zentrova::kBackgroundBit) continue;
      ASSERT_TRUE(binary[i] == 0 || binary[i] == 255) << set << " pixel " << i;
    }
    // A print has ridges and valleys.
    EXPECT_GT(std::count(binary.begin(), binary.end(), 0), long(binary.size() / 10)) << set;
    // Both values must fill more than a tenth of the image, 8960 pixels for 280 x 320. A map that
    // came out all black or all white would pass the checks above.
    EXPECT_GT(std::count(binary.begin(), binary.end(), 255), long(binary.size() / 10)) << set;
  }
}

}  // namespace
