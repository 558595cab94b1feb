// The enhancement stages as the extraction runs them on real prints.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "extract/extract_types.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

struct Recorder {
  std::vector<std::string> stages;
  std::map<std::string, std::vector<uint8_t>> images;
};

void ZENTROVA_CALL Record(const char* stage, int32_t width, int32_t height, const uint8_t* pixels,
                          void* user) {
  auto* recorder = static_cast<Recorder*>(user);
  recorder->stages.push_back(stage);
  recorder->images[stage].assign(pixels, pixels + size_t(width) * height);
}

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
    Recorder recorder;
    uint8_t feature[ZENTROVA_TEMPLATE_SIZE];
    zentrova::ExtractFeatures(print->pixels.data(), feature, {Record, &recorder});

    auto next = recorder.stages.begin();
    for (const std::string& stage : order) {
      next = std::find(next, recorder.stages.end(), stage);
      ASSERT_NE(next, recorder.stages.end()) << set << ": " << stage << " missing or out of order";
    }
    const std::vector<uint8_t>& codes = recorder.images["refresh-orientation"];
    const std::vector<uint8_t>& flat = recorder.images["flat-regions"];
    const std::vector<uint8_t>& binary = recorder.images["rebinarize-by-density"];
    for (size_t i = 0; i < codes.size(); ++i) {
      const int code = codes[i] & zentrova::kCodeMask;
      ASSERT_TRUE(code < 120 || code == zentrova::kNoDirection) << set << " pixel " << i;
      ASSERT_LE(flat[i], 1) << set << " pixel " << i;
      if (codes[i] & zentrova::kBackgroundBit) continue;
      ASSERT_TRUE(binary[i] == 0 || binary[i] == 255) << set << " pixel " << i;
    }
    // A print has ridges and valleys.
    EXPECT_GT(std::count(binary.begin(), binary.end(), 0), long(binary.size() / 10)) << set;
    EXPECT_GT(std::count(binary.begin(), binary.end(), 255), long(binary.size() / 10)) << set;
  }
}

}  // namespace
