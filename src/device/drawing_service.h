// The window and drawing operations that image display relies on. The
// display entry point receives the service per call; the platform's default
// service draws into an application-owned framebuffer.
#pragma once

#include <cstdint>

namespace zentrova {

// A drawing context or drawing object of a service; 0 stands for none (and
// is what a failed creation returns).
using DrawingHandle = uint32_t;

// A colour: red in bits 0-7, green in bits 8-15, blue in bits 16-23.
using Colour = uint32_t;

// How a copy combines source and target: the source replaces the target.
enum class RasterOperation : uint8_t { kSourceCopy };

class DrawingService {
 public:
  virtual ~DrawingService() = default;

  // The drawing context of a window's client area.
  virtual DrawingHandle WindowContext(void* window) = 0;
  // A bitmap of width x height pixels compatible with context.
  virtual DrawingHandle CreateCompatibleBitmap(DrawingHandle context, int32_t width,
                                               int32_t height) = 0;
  // An off-screen drawing context compatible with context.
  virtual DrawingHandle CreateMemoryContext(DrawingHandle context) = 0;
  // Selects object into context; returns the object it replaces.
  virtual DrawingHandle SelectObject(DrawingHandle context, DrawingHandle object) = 0;
  // Sets one pixel; returns the colour set.
  virtual Colour SetPixel(DrawingHandle context, int32_t x, int32_t y, Colour colour) = 0;
  // Copies the source area into the target area, stretching or shrinking it
  // to fit. Returns nonzero when something was copied.
  virtual int32_t StretchCopy(DrawingHandle target, int32_t left, int32_t top, int32_t width,
                              int32_t height, DrawingHandle source, int32_t source_left,
                              int32_t source_top, int32_t source_width, int32_t source_height,
                              RasterOperation operation) = 0;
  // Deletes an off-screen context.
  virtual int32_t DeleteContext(DrawingHandle context) = 0;
  // Deletes a drawing object such as a bitmap.
  virtual int32_t DeleteObject(DrawingHandle object) = 0;
  // Gives a window's drawing context back.
  virtual int32_t ReleaseWindowContext(void* window, DrawingHandle context) = 0;
};

}  // namespace zentrova
