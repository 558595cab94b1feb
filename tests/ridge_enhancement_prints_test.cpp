// End-to-end checks of the ridge map, skeleton and central ridge density on
// real prints.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

struct Captured {
  std::vector<uint8_t> ridge_map;
  std::vector<uint8_t> skeleton;
  int width = 0;
};

void ZENTROVA_CALL Capture(const char* stage, int32_t width, int32_t height, const uint8_t* pixels,
                           void* user) {
  auto* captured = static_cast<Captured*>(user);
  const std::string name = stage;
  std::vector<uint8_t>* target = name == "ridge-map"  ? &captured->ridge_map
                                 : name == "skeleton" ? &captured->skeleton
                                                      : nullptr;
  if (target == nullptr) return;
  target->assign(pixels, pixels + width * height);
  captured->width = width;
}

struct PrintResult {
  Captured images;
  int ridge_density = -1;  // -1 when the print was rejected before the ridge map
};

PrintResult Extract(const std::string& set, const std::string& name) {
  auto print = zentrova_test::LoadPrint(set, name);
  EXPECT_TRUE(print) << set << " " << name;
  PrintResult result;
  if (!print) return result;
  std::array<uint8_t, kTemplateSize> feature{};
  const int code =
      ExtractFeatures(print->pixels.data(), feature.data(), StageObserver{Capture, &result.images});
  if (result.images.ridge_map.empty()) return result;
  if (code == ZENTROVA_OK) Encoder(feature.data(), kTemplateSize);
  result.ridge_density = ReadInt16(feature.data(), kRidgeDensityOffset);
  return result;
}

bool HasBlack2x2(const std::vector<uint8_t>& image, int width) {
  const int height = int(image.size()) / width;
  for (int y = 0; y + 1 < height; ++y)
    for (int x = 0; x + 1 < width; ++x) {
      const uint8_t* a = &image[y * width + x];
      if (a[0] == 0 && a[1] == 0 && a[width] == 0 && a[width + 1] == 0) return true;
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
      if (r.ridge_density < 0) continue;
      ++extracted;
      for (uint8_t v : r.images.ridge_map) ASSERT_TRUE(v == 0 || v == 255) << set << " " << name;
      ASSERT_FALSE(r.images.skeleton.empty()) << set << " " << name;
      EXPECT_FALSE(HasBlack2x2(r.images.skeleton, r.images.width)) << set << " " << name;
      if (r.ridge_density >= 50 && r.ridge_density <= 200) ++plausible;
    }
  }
  ASSERT_GT(extracted, 0);
  EXPECT_GE(plausible * 10, extracted * 8) << plausible << " of " << extracted;
}

}  // namespace
}  // namespace zentrova
