// Drawing a gray image into a rectangle of a window.
#pragma once

#include <cstdint>

#include "device/drawing_service.h"

namespace zentrova {

// Has the drawing service draw pixels (width x height bytes, row after row)
// into the window's rectangle left..right-1 x top..bottom-1. Returns 1
// (whatever became of the drawing), or -1 with nothing asked of the service
// when the rectangle is empty (left >= right or top >= bottom) or wider or
// taller than INT32_MAX, pixels is null or the image has no pixels.
int32_t DisplayImage(DrawingService& drawing, void* window, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, const uint8_t* pixels, int32_t width,
                     int32_t height);

}  // namespace zentrova
