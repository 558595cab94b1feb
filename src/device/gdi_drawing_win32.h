// The Windows drawing services behind the drawing seam: windows are HWNDs,
// contexts HDCs and objects GDI handles, which fit the seam's 32-bit
// handles on this 32-bit platform.
#pragma once

#include "device/drawing_service.h"

namespace zentrova {

class GdiDrawing final : public DrawingService {
 public:
  // A null window has no drawing context: GetDC would hand out the whole
  // screen's, and nothing asked for the screen to be drawn on.
  DrawingHandle WindowContext(void* window) override;
  DrawingHandle CreateCompatibleBitmap(DrawingHandle context, int32_t width,
                                       int32_t height) override;
  DrawingHandle CreateMemoryContext(DrawingHandle context) override;
  DrawingHandle SelectObject(DrawingHandle context, DrawingHandle object) override;
  Colour SetPixel(DrawingHandle context, int32_t x, int32_t y, Colour colour) override;
  int32_t StretchCopy(DrawingHandle target, int32_t left, int32_t top, int32_t width,
                      int32_t height, DrawingHandle source, int32_t source_left, int32_t source_top,
                      int32_t source_width, int32_t source_height,
                      RasterOperation operation) override;
  int32_t DeleteContext(DrawingHandle context) override;
  int32_t DeleteObject(DrawingHandle object) override;
  int32_t ReleaseWindowContext(void* window, DrawingHandle context) override;
};

}  // namespace zentrova
