// The minutia stages on the skeletons of real prints: bridging only adds
// ridge pixels, every other stage leaves the skeleton as it was, and the
// finished list is plausible.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "extract/minutiae/bridge_ridge_breaks.h"
#include "extract/minutiae/compact_minutiae.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/drop_facing_bifurcations.h"
#include "extract/minutiae/filter_minutiae.h"
#include "skeleton_drawing.h"
#include "template/feature_template.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::SameImage;

struct Captured {
  std::optional<RowImage> orientation;
  std::optional<RowImage> skeleton;
  std::optional<RowImage> bridged;
};

void ZENTROVA_CALL Capture(const char* stage, int32_t width, int32_t height, const uint8_t* pixels,
                           void* user) {
  auto* captured = static_cast<Captured*>(user);
  const std::string name = stage;
  std::optional<RowImage>* target = name == "refresh-orientation" ? &captured->orientation
                                    : name == "skeleton"          ? &captured->skeleton
                                    : name == "bridged-skeleton"  ? &captured->bridged
                                                                  : nullptr;
  if (target == nullptr) return;
  *target = NewRowImage(width, height);
  LoadRowImage(**target, pixels);
}

TEST(MinutiaeOnPrints, StagesKeepTheSkeletonAndYieldPlausibleLists) {
  ZENTROVA_REQUIRE_DATA();
  int examined = 0, plentiful = 0;
  for (const char* set : zentrova_test::kDataSets) {
    for (const char* name : {"101_1", "104_3", "108_6"}) {
      auto print = zentrova_test::LoadPrint(set, name);
      ASSERT_TRUE(print) << set << " " << name;
      std::array<uint8_t, kTemplateSize> feature{};
      Captured c;
      ExtractFeatures(print->pixels.data(), feature.data(), StageObserver{Capture, &c});
      if (!c.bridged) continue;  // rejected before thinning
      ASSERT_TRUE(c.orientation && c.skeleton);
      ++examined;

      // Bridging on the thinned skeleton reproduces the driver's result and
      // never removes a ridge pixel.
      RowImage bridged = Copy(*c.skeleton);
      BridgeRidgeBreaks(*c.orientation, bridged);
      EXPECT_TRUE(SameImage(bridged, *c.bridged)) << set << " " << name;
      int removed = 0;
      for (int y = 0; y < bridged.height(); ++y) {
        for (int x = 0; x < bridged.width(); ++x) {
          if (c.skeleton->At(x, y) == kSkeletonRidge && bridged.At(x, y) != kSkeletonRidge) {
            ++removed;
          }
        }
      }
      EXPECT_EQ(removed, 0) << set << " " << name;

      MinutiaList list;
      DetectMinutiae(list, *c.orientation, bridged);
      EXPECT_TRUE(SameImage(bridged, *c.bridged)) << set << " " << name;
      DropFacingBifurcations(list, bridged);
      EXPECT_TRUE(SameImage(bridged, *c.bridged)) << set << " " << name;
      FilterMinutiae(list, *c.orientation, SingularList{});
      CompactMinutiae(list);
      for (int i = 0; i < list.count; ++i) {
        const MinutiaEntry& m = list.entries[i];
        EXPECT_TRUE(m.direction >= 0 && m.direction < 360);
        EXPECT_TRUE(m.x >= 8 && m.x <= kImageWidth - 8 && m.y >= 8 && m.y <= kImageHeight - 8);
      }
      if (list.count >= 10) ++plentiful;
    }
  }
  ASSERT_GT(examined, 0);
  EXPECT_GE(plentiful * 10, examined * 8) << plentiful << " of " << examined;
}

}  // namespace
}  // namespace zentrova
