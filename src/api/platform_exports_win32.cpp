// Exported capture and display entry points over the Windows platform: the
// scanner vendor's device library and the window's drawing services.
#include "device/display_image.h"
#include "device/gdi_drawing_win32.h"
#include "device/get_finger.h"
#include "device/izzix_scanner_win32.h"
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetFinger(int32_t port, uint8_t* image,
                                                        uint8_t* feature) {
  zentrova::IzzixScanner scanner;
  return zentrova::GetFinger(scanner, port, image, feature);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL DisplayImage(void* window, int32_t left, int32_t top,
                                                           int32_t right, int32_t bottom,
                                                           const uint8_t* pixels, int32_t width,
                                                           int32_t height) {
  zentrova::GdiDrawing drawing;
  return zentrova::DisplayImage(drawing, window, left, top, right, bottom, pixels, width, height);
}
