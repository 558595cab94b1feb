// Exported image display over the platform's default drawing service.
#include "device/display_image.h"
#include "device/framebuffer_drawing.h"
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL DisplayImage(void* window, int32_t left, int32_t top,
                                                           int32_t right, int32_t bottom,
                                                           const uint8_t* pixels, int32_t width,
                                                           int32_t height) {
  zentrova::FramebufferDrawing drawing;
  return zentrova::DisplayImage(drawing, window, left, top, right, bottom, pixels, width, height);
}
