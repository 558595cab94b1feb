// The Windows drawing back end: windows are HWNDs, drawn through GDI in the
// steps of gdi_drawing_steps.h with the system's stretching.
#pragma once

#include "device/drawing_service.h"

namespace zentrova {

class GdiDrawing final : public DrawingService {
 public:
  // A null window draws nothing: GetDC would hand out the whole screen's
  // context, and nothing asked for the screen to be drawn on.
  void DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                 const uint8_t* pixels, int32_t image_width, int32_t image_height) override;
};

}  // namespace zentrova
