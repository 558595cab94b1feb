/*
 * Stores a captured image behind a small header in a raw buffer and later turns that buffer into
 * the fixed-size image. Both steps share one path: resample to 500 dpi, then copy the window on
 * the finger. Storing normally copies the pixels as they are and leaves that path to the
 * correction. An image beyond the capacity takes it at once, and since the result is stored at the
 * final size and resolution, the correction then has nothing left to resample or fit.
 */
#include "device/captured_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/fit_frame.h"
#include "image/row_image.h"
#include "image/working_memory.h"

namespace zentrova {

namespace {

struct FrameHeader {
  uint32_t width;
  uint32_t height;
  uint32_t dpi;
  uint32_t reserved;
};
static_assert(sizeof(FrameHeader) == kCapturedFrameHeaderSize);
// A fitted image therefore has room in the raw buffer, which the oversized branch of
// StoreCapturedFrame relies on.
static_assert(kImageWidth * kImageHeight <= kCapturedFrameCapacity);

// An image at 500 dpi: the source itself, or its resampling.
struct AtFrameResolution {
  const uint8_t* pixels = nullptr;  // null when resampling failed
  int32_t width = 0, height = 0;
  std::unique_ptr<uint8_t[]> resampled;
};
// At 500 dpi, or when dpi is 0, the result borrows the caller's pixels and owns nothing, so that
// buffer must outlive it. Otherwise pixels points into resampled, and it stays null when a step
// fails.
AtFrameResolution Resampled(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi) {
  AtFrameResolution image;
  if (dpi == 0 || dpi == kFrameDpi) {
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    return image;
  }
  const int32_t out_width = ResampledSide(width, dpi), out_height = ResampledSide(height, dpi);
  if (out_width == 0 || out_height == 0) return image;
  image.resampled = NewUninitialisedArray<uint8_t>(size_t(out_width) * size_t(out_height));
  if (image.resampled == nullptr ||
      !ResampleTo500Dpi(pixels, width, height, dpi, dpi, image.resampled.get()))
    return image;
  image.pixels = image.resampled.get();
  image.width = out_width;
  image.height = out_height;
  return image;
}

// Copies the window of image that a frame_width x frame_height frame shows:
// all of it at the frame's size, otherwise the window on the finger.
void FitOnFinger(const AtFrameResolution& image, int32_t frame_width, int32_t frame_height,
                 uint8_t* frame) {
  const FrameWindow window =
      image.width == frame_width && image.height == frame_height
          ? FrameWindow{}
          : FingerWindow(image.pixels, image.width, image.height, frame_width, frame_height);
  CopyWindow(image.pixels, image.width, image.height, window, frame, frame_width, frame_height);
}

}  // namespace

int32_t DotsPerInchFromPixelsPerMillimetreBits(uint64_t bits) {
  const uint64_t sign = bits >> 63;
  const int exponent = int((bits >> 52) & 0x7FF);
  // An exponent of 0 means zero or a subnormal, 0x7FF infinity or NaN.
  if (sign != 0 || exponent == 0 || exponent == 0x7FF) return 0;
  // value = mantissa * 2^-shift; dots per inch = value * 25.4 = value * 127 / 5.
  const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  // 1075 is the exponent bias 1023 plus the 52 fraction bits. For 20 pixels per millimetre the
  // exponent is 1027 and shift is 48, and the division below gives 20 * 127 / 5 = 508.
  const int shift = 1075 - exponent;
  // Up to a shift of 61 the denominator still fits in 64 bits; 62 would overflow it.
  if (shift <= 0 || shift > 61) return 0;
  const uint64_t numerator = mantissa * 127;
  const uint64_t denominator = uint64_t(5) << shift;
  const uint64_t dpi = (numerator + denominator / 2) / denominator;
  if (dpi < uint64_t(kMinSourceDpi) || dpi > uint64_t(kMaxSourceDpi)) return 0;
  return int32_t(dpi);
}

bool StoreCapturedFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi,
                        uint8_t* raw) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  uint8_t* stored = raw + kCapturedFrameHeaderSize;
  FrameHeader header{uint32_t(width), uint32_t(height), uint32_t(dpi), 0};
  if (int64_t(width) * height <= kCapturedFrameCapacity) {
    std::memcpy(stored, pixels, size_t(width) * size_t(height));
  } else {
    // Fitted in one step, here, as a frame that fits would be when corrected.
    if (width > kMaxSourceSide || height > kMaxSourceSide) return false;
    const AtFrameResolution image = Resampled(pixels, width, height, dpi);
    if (image.pixels == nullptr) return false;
    FitOnFinger(image, kImageWidth, kImageHeight, stored);
    header = {uint32_t(kImageWidth), uint32_t(kImageHeight), uint32_t(kFrameDpi), 0};
  }
  std::memcpy(raw, &header, sizeof header);
  return true;
}

void CorrectCapturedFrame(const uint8_t* raw, uint8_t* image) {
  FrameHeader header;
  std::memcpy(&header, raw, sizeof header);
  // The sides are checked while unsigned and their product in 64 bits, so a huge value cannot wrap
  // into range, and the casts to int32_t below keep the values.
  const bool valid = header.width > 0 && header.height > 0 &&
                     uint64_t(header.width) * header.height <= uint64_t(kCapturedFrameCapacity) &&
                     (header.dpi == 0 || (header.dpi >= uint32_t(kMinSourceDpi) &&
                                          header.dpi <= uint32_t(kMaxSourceDpi)));
  const AtFrameResolution frame =
      valid ? Resampled(raw + kCapturedFrameHeaderSize, int32_t(header.width),
                        int32_t(header.height), int32_t(header.dpi))
            : AtFrameResolution{};
  if (frame.pixels == nullptr) {
    std::memset(image, 255, size_t(kImageWidth) * kImageHeight);
    return;
  }
  FitOnFinger(frame, kImageWidth, kImageHeight, image);
}

}  // namespace zentrova
