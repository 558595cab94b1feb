#include "device/captured_frame.h"

#include <algorithm>
#include <cstring>

#include "image/row_image.h"

namespace zentrova {

namespace {

struct FrameHeader {
  uint32_t width;
  uint32_t height;
  uint32_t dpi;
  uint32_t reserved;
};
static_assert(sizeof(FrameHeader) == kCapturedFrameHeaderSize);
static_assert(kStoredWidthLimit >= kImageWidth &&
              kCapturedFrameCapacity / kStoredWidthLimit >= kImageHeight);

// A resolution that changes the image: reported, and not already 500 dpi.
bool NeedsScaling(int32_t dpi) {
  return dpi != 0 && dpi != kTargetDotsPerInch;
}

// Source position, in 1/256 pixel, of the centre of scaled pixel index i.
int64_t SourcePosition(int64_t i, int32_t dpi) {
  return (2 * i + 1) * dpi * 128 / kTargetDotsPerInch - 128;
}

// The two source pixels and the weight of the second for a scaled position.
struct Tap {
  int32_t first, second, weight;  // weight in 1/256
};
Tap TapAt(int64_t i, int32_t dpi, int32_t length) {
  const int64_t position = std::clamp<int64_t>(SourcePosition(i, dpi), 0, int64_t(length - 1) * 256);
  const int32_t first = int32_t(position >> 8);
  return {first, std::min(first + 1, length - 1), int32_t(position & 255)};
}

}  // namespace

int32_t DotsPerInchFromPixelsPerMillimetreBits(uint64_t bits) {
  const uint64_t sign = bits >> 63;
  const int exponent = int((bits >> 52) & 0x7FF);
  if (sign != 0 || exponent == 0 || exponent == 0x7FF) return 0;
  // value = mantissa * 2^-shift; dots per inch = value * 25.4 = value * 127 / 5.
  const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const int shift = 1075 - exponent;
  if (shift <= 0 || shift > 61) return 0;
  const uint64_t numerator = mantissa * 127;
  const uint64_t denominator = uint64_t(5) << shift;
  const uint64_t dpi = (numerator + denominator / 2) / denominator;
  if (dpi < uint64_t(kLowestDotsPerInch) || dpi > uint64_t(kHighestDotsPerInch)) return 0;
  return int32_t(dpi);
}

int32_t ScaledLength(int32_t n, int32_t dpi) {
  if (!NeedsScaling(dpi)) return n;
  const int64_t scaled = (int64_t(n) * kTargetDotsPerInch + dpi / 2) / dpi;
  return int32_t(std::max<int64_t>(scaled, 1));
}

void RenderScaledWindow(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi,
                        int32_t left, int32_t top, int32_t out_width, int32_t out_height,
                        uint8_t* out, size_t out_stride) {
  const int32_t scaled_width = ScaledLength(width, dpi);
  const int32_t scaled_height = ScaledLength(height, dpi);
  const bool scaling = NeedsScaling(dpi);
  for (int32_t y = 0; y < out_height; ++y) {
    uint8_t* row = out + size_t(y) * out_stride;
    const int64_t sy = int64_t(top) + y;
    if (sy < 0 || sy >= scaled_height) {
      std::memset(row, 255, size_t(out_width));
      continue;
    }
    const Tap ty = scaling ? TapAt(sy, dpi, height) : Tap{int32_t(sy), int32_t(sy), 0};
    const uint8_t* upper = pixels + size_t(ty.first) * size_t(width);
    const uint8_t* lower = pixels + size_t(ty.second) * size_t(width);
    for (int32_t x = 0; x < out_width; ++x) {
      const int64_t sx = int64_t(left) + x;
      if (sx < 0 || sx >= scaled_width) {
        row[x] = 255;
        continue;
      }
      if (!scaling) {
        row[x] = upper[sx];
        continue;
      }
      const Tap tx = TapAt(sx, dpi, width);
      const int32_t top_mix = upper[tx.first] * (256 - tx.weight) + upper[tx.second] * tx.weight;
      const int32_t bottom_mix = lower[tx.first] * (256 - tx.weight) + lower[tx.second] * tx.weight;
      row[x] = uint8_t((top_mix * (256 - ty.weight) + bottom_mix * ty.weight + 32768) >> 16);
    }
  }
}

bool StoreCapturedFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi,
                        uint8_t* raw) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  uint8_t* stored = raw + kCapturedFrameHeaderSize;
  FrameHeader header{uint32_t(width), uint32_t(height), uint32_t(dpi), 0};
  if (int64_t(width) * height <= kCapturedFrameCapacity) {
    std::memcpy(stored, pixels, size_t(width) * size_t(height));
  } else {
    const int32_t scaled_width = ScaledLength(width, dpi);
    const int32_t scaled_height = ScaledLength(height, dpi);
    const int32_t kept_width = std::min(scaled_width, kStoredWidthLimit);
    const int32_t kept_height = std::min(scaled_height, kCapturedFrameCapacity / kept_width);
    RenderScaledWindow(pixels, width, height, dpi, (scaled_width - kept_width) / 2,
                       (scaled_height - kept_height) / 2, kept_width, kept_height, stored,
                       size_t(kept_width));
    header = {uint32_t(kept_width), uint32_t(kept_height), dpi == 0 ? 0u : uint32_t(kTargetDotsPerInch), 0};
  }
  std::memcpy(raw, &header, sizeof header);
  return true;
}

void CorrectCapturedFrame(const uint8_t* raw, uint8_t* image) {
  FrameHeader header;
  std::memcpy(&header, raw, sizeof header);
  const bool valid = header.width > 0 && header.height > 0 &&
                     uint64_t(header.width) * header.height <= uint64_t(kCapturedFrameCapacity) &&
                     (header.dpi == 0 || (header.dpi >= uint32_t(kLowestDotsPerInch) &&
                                          header.dpi <= uint32_t(kHighestDotsPerInch)));
  if (!valid) {
    std::memset(image, 255, size_t(kImageWidth) * kImageHeight);
    return;
  }
  const int32_t width = int32_t(header.width), height = int32_t(header.height);
  const int32_t dpi = int32_t(header.dpi);
  RenderScaledWindow(raw + kCapturedFrameHeaderSize, width, height, dpi,
                     (ScaledLength(width, dpi) - kImageWidth) / 2,
                     (ScaledLength(height, dpi) - kImageHeight) / 2, kImageWidth, kImageHeight,
                     image, size_t(kImageWidth));
}

}  // namespace zentrova
