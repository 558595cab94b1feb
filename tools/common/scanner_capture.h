// Capture from a scanner through the library's exported GetFinger (on Linux:
// libfprint), optionally from libfprint's virtual image device fed with an
// image, so that the whole capture path can be tried without a reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_decoding.h"
#include "template_files.h"

namespace zentrova_tools {

struct ScannerCapture {
  int result = 0;              // GetFinger's result
  std::vector<uint8_t> image;  // 280 x 320: what the capture left in the image buffer
  Template feature;
  std::string feed_error;  // why a feed did not reach the device, "" otherwise
};

// Captures one print from the scanner on port. With feed, first starts
// libfprint's virtual image device and feeds it that image (as it is: the
// library resamples and fits it); the device is then one of the scanners
// listed, port 0 when no reader is attached. Throws ToolError when no
// virtual device can be set up.
ScannerCapture CaptureFromScanner(int port, const GrayImage* feed);

}  // namespace zentrova_tools
