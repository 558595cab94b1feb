// The platform's default drawing service: windows are application-owned
// framebuffers (ZentrovaWindow), bitmaps live in memory, and a stretched
// copy gives each target pixel the source pixel under its upper-left
// corner. One service serves one display call and frees whatever is left of
// its objects when it goes.
#pragma once

#include <vector>

#include "device/drawing_objects.h"
#include "device/drawing_service.h"
#include "zentrova/zentrova.h"

namespace zentrova {

class FramebufferDrawing final : public DrawingService {
 public:
  // window must point to a ZentrovaWindow; a null window, or one without
  // pixels or with an empty client area, has no drawing context.
  DrawingHandle WindowContext(void* window) override;
  DrawingHandle CreateCompatibleBitmap(DrawingHandle context, int32_t width,
                                       int32_t height) override;
  // A new off-screen context has no bitmap selected.
  DrawingHandle CreateMemoryContext(DrawingHandle context) override;
  // Only bitmaps (or none) go into off-screen contexts; anything else
  // selects nothing and returns 0.
  DrawingHandle SelectObject(DrawingHandle context, DrawingHandle object) override;
  // Sets a pixel of the bitmap selected into an off-screen context; returns
  // kNoColour when there is no such pixel.
  Colour SetPixel(DrawingHandle context, int32_t x, int32_t y, Colour colour) override;
  // Copies from an off-screen context into a window context, clipped to the
  // window and the bitmap. Areas of zero or negative size copy nothing.
  int32_t StretchCopy(DrawingHandle target, int32_t left, int32_t top, int32_t width,
                      int32_t height, DrawingHandle source, int32_t source_left, int32_t source_top,
                      int32_t source_width, int32_t source_height,
                      RasterOperation operation) override;
  int32_t DeleteContext(DrawingHandle context) override;
  int32_t DeleteObject(DrawingHandle object) override;
  int32_t ReleaseWindowContext(void* window, DrawingHandle context) override;

  static constexpr Colour kNoColour = 0xFFFFFFFFu;

 private:
  using Kind = DrawingObjectKind;
  struct Object {
    Kind kind = Kind::kGone;
    ZentrovaWindow* window = nullptr;  // window contexts
    DrawingHandle selected = 0;        // off-screen contexts
    int32_t width = 0;                 // bitmaps
    int32_t height = 0;
    std::vector<Colour> pixels;
  };

  // Marks an object of that kind as gone; 1 when there was one.
  int32_t Remove(DrawingHandle handle, Kind kind);

  DrawingObjects<Object> objects_;
};

}  // namespace zentrova
