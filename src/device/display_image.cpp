/*
 * Builds the picture at its own size in an off-screen bitmap, stretches it to the window in a
 * single copy, then gives the drawing objects back in reverse order.
 */
#include "device/display_image.h"

#include <cstddef>

#include "zentrova/zentrova.h"

namespace zentrova {

namespace {

// high - low in 32-bit arithmetic that wraps around instead of overflowing.
int32_t Extent(int32_t low, int32_t high) {
  // From INT32_MIN to INT32_MAX, for example, this gives -1, where a signed subtraction would be
  // undefined.
  return int32_t(uint32_t(high) - uint32_t(low));
}

}  // namespace

int32_t DisplayImage(DrawingService& drawing, void* window, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, const uint8_t* pixels, int32_t width,
                     int32_t height) {
  if (left >= right || top >= bottom) return ZENTROVA_INVALID;
  if (pixels == nullptr || width <= 0 || height <= 0) return ZENTROVA_INVALID;

  const DrawingHandle screen = drawing.WindowContext(window);
  const DrawingHandle bitmap = drawing.CreateCompatibleBitmap(screen, width, height);
  const DrawingHandle memory = drawing.CreateMemoryContext(screen);
  const DrawingHandle replaced = drawing.SelectObject(memory, bitmap);

  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(width);
    // The factor copies the gray value into red, green and blue: 0x80 becomes 0x808080.
    for (int32_t x = 0; x < width; ++x) drawing.SetPixel(memory, x, y, Colour(row[x]) * 0x010101u);
  }
  drawing.StretchCopy(screen, left, top, Extent(left, right), Extent(top, bottom), memory, 0, 0,
                      width, height, RasterOperation::kSourceCopy);

  // The bitmap has to leave the context before it is deleted, because GDI requires that of a
  // selected object.
  drawing.SelectObject(memory, replaced);
  drawing.DeleteContext(memory);
  drawing.DeleteObject(bitmap);
  drawing.ReleaseWindowContext(window, screen);
  return ZENTROVA_OK;
}

}  // namespace zentrova
