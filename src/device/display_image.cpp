#include "device/display_image.h"

#include <cstdint>

#include "zentrova/zentrova.h"

namespace zentrova {

namespace {

// high - low for low < high, or 0 when that does not fit an int32_t (the
// drawing services take extents as int32_t).
int32_t Extent(int32_t low, int32_t high) {
  const int64_t extent = int64_t(high) - int64_t(low);
  return extent > INT32_MAX ? 0 : int32_t(extent);
}

}  // namespace

int32_t DisplayImage(DrawingService& drawing, void* window, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, const uint8_t* pixels, int32_t width,
                     int32_t height) {
  if (left >= right || top >= bottom) return ZENTROVA_INVALID;
  if (Extent(left, right) == 0 || Extent(top, bottom) == 0) return ZENTROVA_INVALID;
  if (pixels == nullptr || width <= 0 || height <= 0) return ZENTROVA_INVALID;
  drawing.DrawImage(window, left, top, Extent(left, right), Extent(top, bottom), pixels, width,
                    height);
  return ZENTROVA_OK;
}

}  // namespace zentrova
