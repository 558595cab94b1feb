// The drawing back end for X11 windows (ZentrovaX11Window), through Xlib
// loaded by name on first use, so that libzentrova does not depend on X.
//
// Each window pixel of the rectangle gets the image pixel under its
// upper-left corner, as in the framebuffer back end: the rectangle's visible
// columns of the image rows in use are drawn into a scratch pixmap of the
// window's depth, whose rows are then copied into the window, so that the
// stretching needs only copies within the server. Colours go to pixel
// values through the window visual's masks (TrueColor and DirectColor
// visuals). The drawing is flushed to the server before DrawImage returns.
//
// The display must be a live connection and the window a window of it: as
// everywhere in Xlib, a request about a window that does not exist goes to
// the application's X error handler.
#pragma once

#include <cstddef>

#include "device/drawing_service.h"
#include "zentrova/zentrova.h"

namespace zentrova {

// The beginnings of two public Xlib structures, as far as this service reads
// them (XWindowAttributes up to its visual, Visual up to its masks), and room
// enough for the whole of XWindowAttributes.
namespace xlib_layout {
struct Visual {
  void* extension_data;
  unsigned long id;
  int visual_class;
  unsigned long red_mask, green_mask, blue_mask;
};
struct WindowAttributes {
  int x, y;
  int width, height;
  int border_width;
  int depth;
  const Visual* visual;
};
inline constexpr size_t kWindowAttributesSize = 256;
}  // namespace xlib_layout

class XlibDrawing final : public DrawingService {
 public:
  // Whether window points to a ZentrovaX11Window (by its tag).
  static bool IsX11Window(const void* window);

  // window must point to a ZentrovaX11Window; a null display or window id,
  // a library that cannot be loaded, or a scratch pixmap the server refuses
  // (more than 32767 pixels a side) draws nothing.
  void DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                 const uint8_t* pixels, int32_t image_width, int32_t image_height) override;
};

}  // namespace zentrova
