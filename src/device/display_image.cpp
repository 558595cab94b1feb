#include "device/display_image.h"

#include "zentrova/zentrova.h"

namespace zentrova {

namespace {

// high - low in 32-bit arithmetic that wraps around instead of overflowing.
int32_t Extent(int32_t low, int32_t high) {
  return int32_t(uint32_t(high) - uint32_t(low));
}

}  // namespace

int32_t DisplayImage(DrawingService& drawing, void* window, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, const uint8_t* pixels, int32_t width,
                     int32_t height) {
  if (left >= right || top >= bottom) return ZENTROVA_INVALID;
  if (pixels == nullptr || width <= 0 || height <= 0) return ZENTROVA_INVALID;
  drawing.DrawImage(window, left, top, Extent(left, right), Extent(top, bottom), pixels, width,
                    height);
  return ZENTROVA_OK;
}

}  // namespace zentrova
