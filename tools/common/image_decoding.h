// Reading images of the usual formats into 8-bit gray, for the tools: TIFF
// (libtiff), PNG (libpng), JPEG (libjpeg), BMP and binary PGM/PPM (stb_image).
// The format is recognised from the file's first bytes, not its name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrova_tools {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row after row
  // Resolution from the file's tags in dots per inch, 0 when it has none.
  int dpi_x = 0;
  int dpi_y = 0;
  std::string format;  // "TIFF", "PNG", "JPEG", "BMP", "PNM"
};

// Decodes an image file. Colour becomes gray by the luma weights
// (0.299, 0.587, 0.114); 16-bit samples keep their high byte; transparent
// pixels are laid on white. An image whose header claims more than
// zentrova::kMaxSourceSide pixels in either direction is refused before any
// pixel memory is allocated. Throws ToolError naming the file and what is
// wrong (missing, a directory, empty, unknown format, truncated, corrupt).
GrayImage DecodeImageFile(const std::string& path);

// True when the file starts like one of the image formats above.
bool LooksLikeImage(const std::string& path);

}  // namespace zentrova_tools
