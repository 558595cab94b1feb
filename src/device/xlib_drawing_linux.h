// The drawing service for X11 windows (ZentrovaX11Window), through Xlib
// loaded by name on first use, so that libzentrova does not depend on X.
//
// Bitmaps are server-side pixmaps of the window's depth, black when made;
// off-screen contexts are graphics contexts. A stretched copy gives each
// window pixel the bitmap pixel under its upper-left corner, as the
// framebuffer service does: the columns are picked into a scratch pixmap,
// then its rows into the window, so that only copies within the server are
// needed. Colours go to pixel values through the window visual's masks
// (TrueColor and DirectColor visuals). One service serves one display call
// and frees whatever is left of its objects when it goes; the drawing is
// flushed to the server when the window context is released.
//
// The display must be a live connection and the window a window of it: as
// everywhere in Xlib, a request about a window that does not exist goes to
// the application's X error handler.
#pragma once

#include <cstddef>
#include <vector>

#include "device/drawing_objects.h"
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
  XlibDrawing() = default;
  XlibDrawing(const XlibDrawing&) = delete;
  XlibDrawing& operator=(const XlibDrawing&) = delete;
  ~XlibDrawing() override;

  // Whether window points to a ZentrovaX11Window (by its tag).
  static bool IsX11Window(const void* window);

  // window must point to a ZentrovaX11Window; a null window, display or
  // window id, or a library that cannot be loaded, has no drawing context.
  DrawingHandle WindowContext(void* window) override;
  // Bitmaps of 1..32767 pixels a side (the protocol's limit).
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

  static constexpr Colour kNoColour = 0xFFFFFFFFu;

 private:
  using Kind = DrawingObjectKind;
  struct Masks {
    unsigned long red = 0, green = 0, blue = 0;
  };
  struct Object {
    Kind kind = Kind::kGone;
    void* display = nullptr;
    void* gc = nullptr;                         // contexts
    unsigned long drawable = 0;                 // contexts: the window; bitmaps: the pixmap
    const ZentrovaX11Window* window = nullptr;  // window contexts
    DrawingHandle selected = 0;                 // off-screen contexts
    int32_t width = 0, height = 0;              // window contexts and bitmaps
    uint32_t depth = 0;
    Masks masks;
    unsigned long foreground = 0;  // contexts: the pixel last set
    bool foreground_set = false;
  };

  // Adds an object; frees its server resources when that fails.
  DrawingHandle Add(Object&& object);
  // Frees the server resource of an object and marks it gone.
  void Free(Object& object);
  // Sets a context's foreground pixel unless it already is that one.
  void SetForeground(Object& context, unsigned long pixel);

  DrawingObjects<Object> objects_;
};

}  // namespace zentrova
