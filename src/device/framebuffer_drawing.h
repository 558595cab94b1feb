// The platform's default drawing back end: windows are application-owned
// framebuffers (ZentrovaWindow), and each window pixel of the rectangle
// gets the image pixel under its upper-left corner.
#pragma once

#include "device/drawing_service.h"

namespace zentrova {

class FramebufferDrawing final : public DrawingService {
 public:
  // window must point to a ZentrovaWindow; a null window, or one without
  // pixels or with an empty client area, draws nothing.
  void DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                 const uint8_t* pixels, int32_t image_width, int32_t image_height) override;
};

}  // namespace zentrova
