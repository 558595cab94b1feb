// Exported entry points of the extraction for images the application
// already holds.
#include "extract/extract_features.h"
#include "image/row_image.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

namespace {

// Both exported extractions pass through one argument check and then the same internal extraction,
// differing only in the observer they hand on. A refused call returns before the image or the
// feature buffer is touched.
int32_t ExtractChecked(uint8_t* image, int32_t width, int32_t height, uint8_t* feature,
                       const zentrova::StageObserver& observer) {
  // The internal extraction is given no width or height, so only the exact size may pass: 280 x
  // 320 goes on, 320 x 280 returns -1.
  if (image == nullptr || feature == nullptr || width != zentrova::kImageWidth ||
      height != zentrova::kImageHeight) {
    return ZENTROVA_INVALID;
  }
  return zentrova::ExtractFeatures(image, feature, observer);
}

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL ExtractFeatures(uint8_t* image, int32_t width,
                                                              int32_t height, uint8_t* feature) {
  // The empty braces make a value-initialised observer, so this entry point supplies no callback.
  return ExtractChecked(image, width, height, feature, {});
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL
ExtractFeaturesObserved(uint8_t* image, int32_t width, int32_t height, uint8_t* feature,
                        ZentrovaStageObserver observer, void* user) {
  return ExtractChecked(image, width, height, feature, {observer, user});
}
