/*
 * Plays a caller's image back as if a sensor had delivered it: Capture embeds the image in a white
 * raw frame and Correct cuts the same window out again, so the two together reproduce the image
 * byte for byte.
 */
#include "device/virtual_scanner.h"

#include <cstring>

#include "image/row_image.h"

namespace zentrova {

// 302 x 400 = 120800, so filling the sensor area fills the raw buffer exactly.
static_assert(VirtualScanner::kSensorWidth * VirtualScanner::kSensorHeight == kRawFrameSize);
static_assert(VirtualScanner::kWindowLeft + kImageWidth <= VirtualScanner::kSensorWidth);
static_assert(VirtualScanner::kWindowTop + kImageHeight <= VirtualScanner::kSensorHeight);

namespace {

// Offset in the raw frame of the first byte of image row y.
int WindowRowOffset(int y) {
  // Row 0 starts at 40 * 302 + 11 = 12091, and each further row 302 bytes later.
  return (VirtualScanner::kWindowTop + y) * VirtualScanner::kSensorWidth +
         VirtualScanner::kWindowLeft;
}

}  // namespace

int32_t VirtualScanner::Open(int32_t) {
  if (frame_ == nullptr || open_) return kNoScannerHandle;
  open_ = true;
  return kHandle;
}

int32_t VirtualScanner::Capture(int32_t handle, int32_t, uint8_t* raw) {
  if (!open_ || handle != kHandle) return 0;
  std::memset(raw, 255, kRawFrameSize);
  for (int y = 0; y < kImageHeight; ++y)
    std::memcpy(raw + WindowRowOffset(y), frame_ + y * kImageWidth, kImageWidth);
  return 1;
}

int32_t VirtualScanner::Correct(const uint8_t* raw, uint8_t* image) {
  for (int y = 0; y < kImageHeight; ++y)
    std::memcpy(image + y * kImageWidth, raw + WindowRowOffset(y), kImageWidth);
  return 1;
}

int32_t VirtualScanner::Close(int32_t handle) {
  if (!open_ || handle != kHandle) return 0;
  open_ = false;
  return 1;
}

}  // namespace zentrova
