/*
 * Turns a gray image into the fixed-size frame the library extracts from. LoadFrame decodes a file
 * and passes the result to FitImage, which resamples it when a resolution is given, chooses a
 * window and copies that window out. Sizes, resolution and window position are noted in the Frame
 * on the way, so a caller can tell where the frame lies in the source. Refusals leave as
 * ToolError.
 */
#include "frame_loading.h"

#include "image/fit_frame.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

namespace {
constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;
}  // namespace

// The match is exact and case-sensitive, so "Auto" or an empty text ends in the throw.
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
  // Points at the buffer that holds the current pixels, so the steps after resampling need not
  // know whether it ran.
  const std::vector<uint8_t>* source = &image.pixels;
  int width = image.width, height = image.height;

  // Declared outside the branch because source may point into it until CopyWindow has finished.
  std::vector<uint8_t> resampled;
  if (options.dpi != 0) {
    int dpi_x = options.dpi, dpi_y = options.dpi;
    if (options.dpi == kDpiFromFile) {
      // Both axes must be known; one missing value is enough to refuse.
      if (image.dpi_x <= 0 || image.dpi_y <= 0)
        throw ToolError(path, "--dpi auto: the file holds no resolution; give --dpi N");
      dpi_x = image.dpi_x;
      dpi_y = image.dpi_y;
    }
    // Each side uses its own resolution: 560 pixels at 1000 dpi become about 280. A result of 0
    // means the side cannot be resampled.
    const int rw = zentrova::ResampledSide(width, dpi_x);
    const int rh = zentrova::ResampledSide(height, dpi_y);
    if (rw == 0 || rh == 0)
      throw ToolError(path, "cannot resample " + std::to_string(width) + " x " +
                                std::to_string(height) + " at " + std::to_string(dpi_x) + " x " +
                                std::to_string(dpi_y) + " dpi to 500 dpi (resolution " +
                                std::to_string(zentrova::kMinSourceDpi) + ".." +
                                std::to_string(zentrova::kMaxSourceDpi) +
                                ", result at most " +
                                std::to_string(zentrova::kMaxSourceSide) + " pixels a side)");
    resampled.resize(size_t(rw) * size_t(rh));
    if (!zentrova::ResampleTo500Dpi(image.pixels.data(), width, height, dpi_x, dpi_y,
                                    resampled.data()))
      throw ToolError(path, "out of memory while resampling", kExitFailure);
    frame.dpi_x = dpi_x;
    frame.dpi_y = dpi_y;
    source = &resampled;
    width = rw;
    height = rh;
  }
  frame.resampled_width = width;
  frame.resampled_height = height;

  FitRule rule = options.fit;
  // Decided on the size after resampling, so a larger scan that comes out at exactly the frame's
  // size is taken as it is.
  if (rule == FitRule::kAuto) rule = width == kW && height == kH ? FitRule::kCentre : FitRule::kFinger;
  const zentrova::FrameWindow window =
      rule == FitRule::kCentre ? zentrova::CentredWindow(width, height, kW, kH)
                               : zentrova::FingerWindow(source->data(), width, height, kW, kH);
  // An exact size reports "none" even when a rule was asked for by name.
  frame.rule = width == kW && height == kH ? "none" : rule == FitRule::kCentre ? "centre" : "finger";
  frame.left = window.left;
  frame.top = window.top;
  frame.pixels.resize(size_t(kW) * kH);
  zentrova::CopyWindow(source->data(), width, height, window, frame.pixels.data(), kW, kH);
  return frame;
}

Frame LoadFrame(const std::string& path, const FrameOptions& options) {
  return FitImage(DecodeImageFile(path), options, path);
}

}  // namespace zentrova_tools
