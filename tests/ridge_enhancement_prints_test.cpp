// End-to-end checks of the ridge map, skeleton and central ridge density on
// real prints.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "stage_recorder.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

// Keeps the recorded stages together with the density read from the template bytes, so the test
// can check images and number of the same run.
struct PrintResult {
  zentrova_test::StageRecording run;
  int ridge_density = -1;  // -1 when the print was rejected before the ridge map
};

PrintResult Extract(const std::string& set, const std::string& name) {
  auto print = zentrova_test::LoadPrint(set, name);
  EXPECT_TRUE(print) << set << " " << name;
  PrintResult result;
  // EXPECT_TRUE does not leave the function, so a print that failed to load has to return here
  // with its density still at -1.
  if (!print) return result;
  result.run = zentrova_test::RecordStages(print->pixels);
  if (!result.run.Find("ridge-map")) return result;
  std::vector<uint8_t>& feature = result.run.feature;
  // The bytes of a successful run go through Encoder before the density is read from them; those
  // of a run that ended later than the ridge map without success are read as they stand.
  if (result.run.result == ZENTROVA_OK) Encoder(feature.data(), kTemplateSize);
  result.ridge_density = ReadInt16(feature.data(), kRidgeDensityOffset);
  return result;
}

// Black is 0. The loops stop one short of the last row and column, so images under two pixels wide
// or high give false.
bool HasBlack2x2(const RowImage& image) {
  for (int y = 0; y + 1 < image.height(); ++y)
    for (int x = 0; x + 1 < image.width(); ++x) {
      if (image.At(x, y) == 0 && image.At(x + 1, y) == 0 && image.At(x, y + 1) == 0 &&
          image.At(x + 1, y + 1) == 0)
        return true;
    }
  return false;
}

TEST(RidgeEnhancementOnPrints, BinaryRidgeMapThinSkeletonAndPlausibleDensity) {
  ZENTROVA_REQUIRE_DATA();
  int extracted = 0, plausible = 0;
  for (const char* set : zentrova_test::kDataSets) {
    for (int finger = 101; finger <= 110; ++finger) {
      const std::string name = std::to_string(finger) + "_1";
      const PrintResult r = Extract(set, name);
      // Rejected prints count neither for nor against the share of plausible densities.
      if (r.ridge_density < 0) continue;
      ++extracted;
      const RowImage& ridge_map = *r.run.Find("ridge-map");
      for (int y = 0; y < ridge_map.height(); ++y)
        for (int x = 0; x < ridge_map.width(); ++x)
          ASSERT_TRUE(ridge_map.At(x, y) == 0 || ridge_map.At(x, y) == 255) << set << " " << name;
      const RowImage* skeleton = r.run.Find("skeleton");
      ASSERT_TRUE(skeleton) << set << " " << name;
      EXPECT_FALSE(HasBlack2x2(*skeleton)) << set << " " << name;
      if (r.ridge_density >= 50 && r.ridge_density <= 200) ++plausible;
    }
  }
  // Without this check, no extracted print at all would satisfy the next line as 0 >= 0. The share
  // asked for is 80 percent: of 30 prints, 24 are enough and 23 are not.
  ASSERT_GT(extracted, 0);
  EXPECT_GE(plausible * 10, extracted * 8) << plausible << " of " << extracted;
}

}  // namespace
}  // namespace zentrova
