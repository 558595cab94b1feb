// Reading images of the usual formats into 8-bit gray, for the tools: TIFF
// (libtiff), PNG (libpng), JPEG (libjpeg), BMP and binary PGM/PPM (stb_image).
// The format is recognised from the file's first bytes, not its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // The share of kDecodeMemoryBudget the pixels hold while the image lives.
  std::shared_ptr<const void> reservation;
};

// Memory for decoding, shared by every thread of the process: each decode
// reserves what its header says the decoder's buffers and the decoded image
// will take before allocating them, waiting while other decodes hold the
// rest; after decoding the image keeps the share of its pixels. An image that
// would need more than the whole budget is refused.
inline constexpr size_t kDecodeMemoryBudget = size_t(1) << 30;

// A compressed image (PNG, JPEG, TIFF) may claim at most this many pixels per
// byte of its file (deflate expands at most 1032-fold; a baseline JPEG block
// of 64 pixels takes at least 2 bits); BMP and PNM must hold every byte of
// their raster. Checked before any pixel memory is allocated.
inline constexpr long long kMaxPixelsPerFileByte = 1024;

// Decodes an image file. Colour becomes gray by the luma weights
// (0.299, 0.587, 0.114); 16-bit samples keep their high byte; transparent
// pixels are laid on white. An image whose header claims more than
// zentrova::kMaxSourceSide pixels in either direction, or more than its file
// can hold (above), is refused before any pixel memory is allocated; a PNM
// header's numbers are checked here before stb_image reads them. Throws
// ToolError naming the file and what is wrong (missing, a directory, empty,
// unknown format, truncated, corrupt, too large to decode).
GrayImage DecodeImageFile(const std::string& path);

// True when the file starts like one of the image formats above.
bool LooksLikeImage(const std::string& path);

}  // namespace zentrova_tools
