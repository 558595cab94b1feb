/*
 * Scales a gray image into a rectangle of an application's 32-bit pixel buffer, without blending.
 * The rectangle is first cut to the offsets inside the window, then SourceIndex picks the image
 * pixel for each offset that is left.
 */
#include "device/framebuffer_drawing.h"

#include <algorithm>
#include <cstddef>

#include "zentrova/zentrova.h"

namespace zentrova {

void FramebufferDrawing::DrawImage(void* window, int32_t left, int32_t top, int32_t width,
                                   int32_t height, const uint8_t* pixels, int32_t image_width,
                                   int32_t image_height) {
  auto* target = static_cast<ZentrovaWindow*>(window);
  if (target == nullptr || target->pixels == nullptr || target->width <= 0 || target->height <= 0)
    return;
  if (width <= 0 || height <= 0) return;
  // Rectangle offsets i, j that land inside the window.
  const int64_t i_begin = std::max<int64_t>(0, -int64_t(left));
  // With left = -10, width = 100 and a window 50 wide, i runs from 10 to 59 and fills columns 0 to
  // 49. A rectangle wholly outside gives an empty range.
  const int64_t i_end = std::min<int64_t>(width, int64_t(target->width) - left);
  const int64_t j_begin = std::max<int64_t>(0, -int64_t(top));
  const int64_t j_end = std::min<int64_t>(height, int64_t(target->height) - top);
  for (int64_t j = j_begin; j < j_end; ++j) {
    const uint8_t* from =
        pixels + size_t(SourceIndex(j, image_height, height)) * size_t(image_width);
    uint32_t* to = target->pixels + size_t(top + j) * size_t(target->width);
    for (int64_t i = i_begin; i < i_end; ++i)
      to[size_t(left + i)] = uint32_t(from[size_t(SourceIndex(i, image_width, width))]) * 0x010101u;
  }
}

}  // namespace zentrova
