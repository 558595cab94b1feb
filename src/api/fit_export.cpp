// Exported fitting of an image of any size and resolution to the frame.
#include <cstring>
#include <memory>

#include "image/fit_frame.h"
#include "image/working_memory.h"
#include "zentrova/fit.h"

namespace {

// Turns a gray image into the 280 x 320 frame in two stages: it brings the image to 500 dpi when a
// resolution is given, then copies one window of it into the frame. The stages share source, width
// and height, which describe the resampled image once there is one. The error returns come before
// the copy, so frame and fit stay untouched on them. The assertions tie the public limits to the
// internal ones, so changing one side alone stops the build.
static_assert(ZENTROVA_FIT_MAX_SIDE == zentrova::kMaxSourceSide);
static_assert(ZENTROVA_FIT_MIN_DPI == zentrova::kMinSourceDpi);
static_assert(ZENTROVA_FIT_MAX_DPI == zentrova::kMaxSourceDpi);
static_assert(ZENTROVA_FIT_DPI == zentrova::kFrameDpi);

constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;

bool SideInRange(int32_t side) {
  return side >= 1 && side <= zentrova::kMaxSourceSide;
}

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL FitToFrame(const uint8_t* image, int32_t width,
                                                         int32_t height, int32_t dpi_x,
                                                         int32_t dpi_y, int32_t rule,
                                                         uint8_t* frame, ZentrovaFit* fit) {
  if (image == nullptr || frame == nullptr) return ZENTROVA_INVALID;
  if (!SideInRange(width) || !SideInRange(height)) return ZENTROVA_FIT_BAD_SIZE;
  if (rule != ZENTROVA_FIT_AUTO && rule != ZENTROVA_FIT_CENTRE && rule != ZENTROVA_FIT_FINGER)
    return ZENTROVA_FIT_BAD_RULE;

  // The image at 500 dpi: resampled, or as given. At 500 dpi the area
  // filter copies every pixel, so that resolution needs no resampling.
  const uint8_t* source = image;
  std::unique_ptr<uint8_t[]> resampled;
  // Two zeros leave the image as given. With a single zero, as in 0 x 500, both axes still go
  // through ResampledSide, and a result of 0 on either is refused.
  if (dpi_x != 0 || dpi_y != 0) {
    const int out_width = zentrova::ResampledSide(width, dpi_x);
    const int out_height = zentrova::ResampledSide(height, dpi_y);
    if (out_width == 0 || out_height == 0) return ZENTROVA_FIT_BAD_RESOLUTION;
    if (dpi_x != zentrova::kFrameDpi || dpi_y != zentrova::kFrameDpi) {
      resampled = zentrova::NewUninitialisedArray<uint8_t>(size_t(out_width) * size_t(out_height));
      if (resampled == nullptr ||
          !zentrova::ResampleTo500Dpi(image, width, height, dpi_x, dpi_y, resampled.get()))
        return ZENTROVA_NO_MEMORY;
      source = resampled.get();
    }
    // From here on the sides are those of source; the window and the reported fit are measured in
    // them, not in the caller's pixels.
    width = out_width;
    height = out_height;
  }

  const bool as_is = width == kW && height == kH;
  // The size is judged after resampling, so an image that becomes exactly 280 x 320 that way is
  // centred under the automatic rule too.
  if (rule == ZENTROVA_FIT_AUTO) rule = as_is ? ZENTROVA_FIT_CENTRE : ZENTROVA_FIT_FINGER;
  const zentrova::FrameWindow window = rule == ZENTROVA_FIT_CENTRE
                                           ? zentrova::CentredWindow(width, height, kW, kH)
                                           : zentrova::FingerWindow(source, width, height, kW, kH);
  zentrova::CopyWindow(source, width, height, window, frame, kW, kH);
  // An exact-size image reports ZENTROVA_FIT_AS_IS whichever rule was asked for. Otherwise the
  // rule applied is reported, never ZENTROVA_FIT_AUTO, which was replaced above.
  if (fit != nullptr)
    *fit = {width, height, window.left, window.top, as_is ? int32_t(ZENTROVA_FIT_AS_IS) : rule};
  return ZENTROVA_OK;
}
