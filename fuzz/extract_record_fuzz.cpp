#include <algorithm>
#include <vector>

#include "fuzz_targets.h"
#include "zentrova/record.h"

namespace zentrova_fuzz {

// Bytes 0-1 and 2-3 give the sides (1..640), byte 4 the resolution (200..1220
// dpi in steps of 4), bytes 5-6 the capacity (0..2047); the rest, repeated,
// fills the image.
int FuzzExtractRecord(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 7;
  if (size <= kHeader) return 0;
  const int width = 1 + (data[0] | data[1] << 8) % 640;
  const int height = 1 + (data[2] | data[3] << 8) % 640;
  const int dpi = 200 + 4 * data[4];
  const int capacity = (data[5] | data[6] << 8) % 2048;
  std::vector<uint8_t> image(size_t(width) * size_t(height));
  for (size_t i = 0; i < image.size(); ++i) image[i] = data[kHeader + i % (size - kHeader)];
  const std::vector<uint8_t> input = image;
  constexpr uint8_t kUnwritten = 0xA5;
  std::vector<uint8_t> record(2048, kUnwritten);
  int32_t length = -7;
  const int result =
      ExtractRecord(image.data(), width, height, dpi, record.data(), capacity, &length);
  // The image is only read.
  if (image != input) __builtin_trap();
  const auto untouched_from = [&](int first) {
    return std::all_of(record.begin() + first, record.end(),
                       [](uint8_t b) { return b == kUnwritten; });
  };
  if (result == 1) {
    // The record fits, says its own length, and nothing lies past it.
    if (length < 30 || length > capacity || length > ZENTROVA_RECORD_MAX_SIZE) __builtin_trap();
    const int declared = record[8] << 24 | record[9] << 16 | record[10] << 8 | record[11];
    if (declared != length || length != 30 + 6 * record[27]) __builtin_trap();
    if (!untouched_from(length)) __builtin_trap();
  } else if (result == ZENTROVA_BUFFER_TOO_SMALL) {
    if (length <= capacity || !untouched_from(0)) __builtin_trap();
  } else {
    if (length != -7 || !untouched_from(0)) __builtin_trap();
  }
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzExtractRecord)
