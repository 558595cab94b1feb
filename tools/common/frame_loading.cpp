/*
 * Brings a decoded image to the fixed frame of the library. The options are turned into a
 * resolution and a fit rule, FitToFrame does the resampling and placing, and its report is copied
 * into the Frame next to the source's own data. Failures become ToolErrors that carry the path.
 */
#include "frame_loading.h"

#include "tool_error.h"
#include "zentrova/fit.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

namespace {
constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;
}  // namespace

FitRule ParseFitRule(const std::string& text) {
  if (text == "centre" || text == "center") return FitRule::kCentre;
  if (text == "finger") return FitRule::kFinger;
  if (text == "auto") return FitRule::kAuto;
  throw ToolError("--fit", "expected centre, finger or auto, not '" + text + "'");
}

Frame FitImage(const GrayImage& image, const FrameOptions& options, const std::string& path) {
  Frame frame;
  frame.format = image.format;
  frame.source_width = image.width;
  frame.source_height = image.height;

  int dpi_x = 0, dpi_y = 0;
  if (options.dpi == kDpiFromFile) {
    // A positive resolution is needed on both axes; 500 x 0 is refused.
    if (image.dpi_x <= 0 || image.dpi_y <= 0)
      throw ToolError(path, "--dpi auto: the file holds no resolution; give --dpi N");
    dpi_x = image.dpi_x;
    dpi_y = image.dpi_y;
  } else if (options.dpi != 0) {
    // One given number stands for both axes; with 0 both stay 0 and the image is not resampled.
    dpi_x = dpi_y = options.dpi;
  }
  const int rule = options.fit == FitRule::kCentre   ? ZENTROVA_FIT_CENTRE
                   : options.fit == FitRule::kFinger ? ZENTROVA_FIT_FINGER
                                                     : ZENTROVA_FIT_AUTO;
  // FitToFrame writes through the raw pointer, so all 280 * 320 = 89600 pixels must exist
  // beforehand.
  frame.pixels.resize(size_t(kW) * kH);
  ZentrovaFit fit{};
  const int32_t code = FitToFrame(image.pixels.data(), image.width, image.height, dpi_x, dpi_y,
                                  rule, frame.pixels.data(), &fit);
  if (code == ZENTROVA_FIT_BAD_RESOLUTION)
    throw ToolError(path, "cannot resample " + std::to_string(image.width) + " x " +
                              std::to_string(image.height) + " at " + std::to_string(dpi_x) +
                              " x " + std::to_string(dpi_y) + " dpi to 500 dpi (resolution " +
                              std::to_string(ZENTROVA_FIT_MIN_DPI) + ".." +
                              std::to_string(ZENTROVA_FIT_MAX_DPI) + ", result at most " +
                              std::to_string(ZENTROVA_FIT_MAX_SIDE) + " pixels a side)");
  if (code == ZENTROVA_NO_MEMORY)
    throw ToolError(path, "out of memory while resampling", kExitFailure);
  // Takes the codes that have no message of their own above, so it must come last.
  if (code != ZENTROVA_OK)
    throw ToolError(path, "cannot fit a " + std::to_string(image.width) + " x " +
                              std::to_string(image.height) +
                              " image to the frame: " + ZentrovaResultName(code));
  frame.dpi_x = dpi_x;
  frame.dpi_y = dpi_y;
  frame.resampled_width = fit.width;
  frame.resampled_height = fit.height;
  // Taken from what the library reports, not from the options, since auto leaves the choice to the
  // library.
  frame.rule = fit.rule == ZENTROVA_FIT_AS_IS    ? "none"
               : fit.rule == ZENTROVA_FIT_CENTRE ? "centre"
                                                 : "finger";
  frame.left = fit.left;
  frame.top = fit.top;
  return frame;
}

Frame LoadFrame(const std::string& path, const FrameOptions& options) {
  return FitImage(DecodeImageFile(path), options, path);
}

}  // namespace zentrova_tools
