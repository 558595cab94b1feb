// Exported image display over the platform's default drawing service.
#include "device/display_image.h"
#include "device/framebuffer_drawing.h"
#include "zentrova/zentrova.h"

#if defined(__linux__)
#include "device/xlib_drawing_linux.h"
#endif

// Chooses a drawing service for the window and runs the same internal DisplayImage over it,
// passing its result back. The drawing object is local, so it is destroyed when the call returns.
extern "C" ZENTROVA_API int32_t ZENTROVA_CALL DisplayImage(void* window, int32_t left, int32_t top,
                                                           int32_t right, int32_t bottom,
                                                           const uint8_t* pixels, int32_t width,
                                                           int32_t height) {
#if defined(__linux__)
  // The window pointer carries no type, so this test must come before the framebuffer path, which
  // takes over whatever is not recognised as an X11 window.
  if (zentrova::XlibDrawing::IsX11Window(window)) {
    zentrova::XlibDrawing drawing;
    return zentrova::DisplayImage(drawing, window, left, top, right, bottom, pixels, width, height);
  }
#endif
  zentrova::FramebufferDrawing drawing;
  return zentrova::DisplayImage(drawing, window, left, top, right, bottom, pixels, width, height);
}
