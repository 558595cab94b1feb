// The one operation image display needs from a platform: draw this gray
// image into that rectangle of a window. Each platform's back end does it in
// its own terms (a framebuffer, Xlib, GDI); the display entry point receives
// the service per call.
#pragma once

#include <cstdint>

namespace zentrova {

class DrawingService {
 public:
  virtual ~DrawingService() = default;

  // Draws pixels (image_width x image_height bytes, row after row, each
  // byte v the gray v | v << 8 | v << 16) into the rectangle of window with
  // its top-left corner at (left, top) and width x height pixels, stretching
  // or shrinking the image to fit, clipped to the window. width, height,
  // image_width and image_height are positive and pixels is not null. A step that fails leaves the
  // window undrawn or partly drawn; nothing is reported.
  virtual void DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                         const uint8_t* pixels, int32_t image_width, int32_t image_height) = 0;
};

// The image index under offset of a rectangle side of length pixels that
// shows source_length image pixels: each window pixel shows the image pixel
// under its upper-left corner.
inline int64_t SourceIndex(int64_t offset, int64_t source_length, int64_t length) {
  return offset * source_length / length;
}

}  // namespace zentrova
