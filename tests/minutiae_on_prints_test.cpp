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
#include "stage_recorder.h"
#include "template/feature_template.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::SameImage;

// Records the images of a full driver run for each print, then reruns the minutia stages by hand
// from the recorded skeleton and orientation, comparing with the driver's bridged skeleton as it
// goes.
TEST(MinutiaeOnPrints, StagesKeepTheSkeletonAndYieldPlausibleLists) {
  ZENTROVA_REQUIRE_DATA();
  int examined = 0, plentiful = 0;
  for (const char* set : zentrova_test::kDataSets) {
    for (const char* name : {"101_1", "104_3", "108_6"}) {
      auto print = zentrova_test::LoadPrint(set, name);
      ASSERT_TRUE(print) << set << " " << name;
      const zentrova_test::StageRecording run = zentrova_test::RecordStages(print->pixels);
      const RowImage* bridged_by_driver = run.Find("bridged-skeleton");
      const RowImage* orientation = run.Find("refresh-orientation");
      const RowImage* skeleton = run.Find("skeleton");
      if (!bridged_by_driver) continue;  // rejected before thinning
      ASSERT_TRUE(orientation && skeleton);
      ++examined;

      // Bridging on the thinned skeleton reproduces the driver's result and
      // never removes a ridge pixel.
      RowImage bridged = Copy(*skeleton);
      // Bridging edits its argument in place, so it runs on a copy and the recorded skeleton stays
      // intact for the pixel comparison below.
      BridgeRidgeBreaks(*orientation, bridged);
      EXPECT_TRUE(SameImage(bridged, *bridged_by_driver)) << set << " " << name;
      int removed = 0;
      for (int y = 0; y < bridged.height(); ++y) {
        for (int x = 0; x < bridged.width(); ++x) {
          if (skeleton->At(x, y) == kSkeletonRidge && bridged.At(x, y) != kSkeletonRidge) {
            ++removed;
          }
        }
      }
      EXPECT_EQ(removed, 0) << set << " " << name;

      MinutiaList list;
      DetectMinutiae(list, *orientation, bridged);
      EXPECT_TRUE(SameImage(bridged, *bridged_by_driver)) << set << " " << name;
      DropFacingBifurcations(list, bridged);
      EXPECT_TRUE(SameImage(bridged, *bridged_by_driver)) << set << " " << name;
      // The singular list is empty, so no singular points take part here. Neither this call nor
      // the compaction receives the skeleton, hence no further image comparison.
      FilterMinutiae(list, *orientation, SingularList{});
      CompactMinutiae(list);
      for (int i = 0; i < list.count; ++i) {
        const MinutiaEntry& m = list.entries[i];
        EXPECT_TRUE(m.direction >= 0 && m.direction < 360);
        // Both limits are inclusive: x may be 8 or kImageWidth - 8, and y likewise.
        EXPECT_TRUE(m.x >= 8 && m.x <= kImageWidth - 8 && m.y >= 8 && m.y <= kImageHeight - 8);
      }
      if (list.count >= 10) ++plentiful;
    }
  }
  // Without this check, a run in which every print was skipped would pass, since the ratio below
  // would compare 0 with 0.
  ASSERT_GT(examined, 0);
  // At least 80% of the examined prints need ten or more minutiae, in whole numbers: of 9 prints,
  // 8 pass (80 >= 72) and 7 fail (70 < 72).
  EXPECT_GE(plentiful * 10, examined * 8) << plentiful << " of " << examined;
}

}  // namespace
}  // namespace zentrova
