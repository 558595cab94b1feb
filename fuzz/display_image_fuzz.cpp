#include <cstring>
#include <vector>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

namespace {

int32_t Int32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

}  // namespace

// Bytes 0-15 the rectangle (left, top, right, bottom), 16-17 the window's
// size (1..64 each), 18-19 the image's (1..64 each; byte 20 bit 0 makes it
// 0 or negative instead), then the pixels (repeated). Into a framebuffer
// window: nothing past the window is written, the image is only read, a
// refused call draws nothing, and a rectangle holding the window
// (stretching 1:1 when equal) fills all of it.
int FuzzDisplayImage(const uint8_t* data, size_t size) {
  if (size < 21) return 0;
  const int32_t left = Int32(data), top = Int32(data + 4), right = Int32(data + 8),
                bottom = Int32(data + 12);
  const int32_t window_width = 1 + data[16] % 64, window_height = 1 + data[17] % 64;
  int32_t width = 1 + data[18] % 64, height = 1 + data[19] % 64;
  if (data[20] & 1) width = -int32_t(data[18] % 3);
  const bool null_pixels = (data[20] & 2) != 0;
  data += 21, size -= 21;
  std::vector<uint8_t> image(size_t(width > 0 ? width : 1) * size_t(height), 0);
  for (size_t i = 0; i < image.size() && size > 0; ++i) image[i] = data[i % size];
  const std::vector<uint8_t> image_before = image;
  constexpr uint32_t kUntouched = 0xA5A5A5A5u;
  constexpr size_t kGuard = 64;
  std::vector<uint32_t> pixels(size_t(window_width) * size_t(window_height) + 2 * kGuard,
                               kUntouched);
  ZentrovaWindow window{window_width, window_height, pixels.data() + kGuard};
  const int32_t result = DisplayImage(&window, left, top, right, bottom,
                                      null_pixels ? nullptr : image.data(), width, height);
  for (size_t i = 0; i < kGuard; ++i)
    if (pixels[i] != kUntouched || pixels[pixels.size() - 1 - i] != kUntouched) __builtin_trap();
  if (image != image_before) __builtin_trap();
  const uint32_t* inside = pixels.data() + kGuard;
  const size_t window_pixels = size_t(window_width) * size_t(window_height);
  if (result != 1) {
    if (result != -1) __builtin_trap();
    for (size_t i = 0; i < window_pixels; ++i)
      if (inside[i] != kUntouched) __builtin_trap();
    return 0;
  }
  if (left <= 0 && top <= 0 && right >= window_width && bottom >= window_height)
    for (size_t i = 0; i < window_pixels; ++i)
      if (inside[i] == kUntouched) __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzDisplayImage)
