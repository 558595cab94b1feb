// From an image file to the 280 x 320 frame the library extracts from:
// decoding, resampling to 500 dpi when asked, and fitting the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_decoding.h"

namespace zentrova_tools {

enum class FitRule {
  kAuto,    // an image of the frame's size as it is, any other on the finger
  kCentre,  // centre crop or white padding
  kFinger,  // the window centred on the finger
};

struct FrameOptions {
  FitRule fit = FitRule::kAuto;
  // Source resolution for resampling to 500 dpi: 0 leaves the image as it
  // is; kDpiFromFile takes it from the file's resolution tags.
  int dpi = 0;
};
inline constexpr int kDpiFromFile = -1;

struct Frame {
  std::vector<uint8_t> pixels;  // 280 x 320, row after row
  std::string format;           // of the source file
  int source_width = 0;
  int source_height = 0;
  int resampled_width = 0;  // after resampling to 500 dpi (the source size without)
  int resampled_height = 0;
  int dpi_x = 0;  // the resolution resampled from, 0 when not resampled
  int dpi_y = 0;
  const char* rule = "none";  // "none", "centre" or "finger"
  int left = 0;               // the window in the resampled image
  int top = 0;
};

// Parses a --fit value ("centre", "center", "finger", "auto"); throws ToolError.
FitRule ParseFitRule(const std::string& text);

// The frame of an image file. Throws ToolError naming the file.
Frame LoadFrame(const std::string& path, const FrameOptions& options);

// The frame of an image already decoded.
Frame FitImage(const GrayImage& image, const FrameOptions& options, const std::string& path);

}  // namespace zentrova_tools
