#include <cstdint>

#include "zentrova/zentrova.h"

namespace {

// Constants of the template keystream. They are part of the stored-template
// format: a library with other values cannot read templates scrambled with
// these. With this offset the first 85 bytes (the whole header and the first
// minutiae) all get a non-zero keystream byte; further on, isolated pairs of
// zero bytes remain, which the shifting rule cannot avoid (it maps 0 to 0).
constexpr int kOffset = 0xAB;
constexpr int kMask = 0xFF;
constexpr int kOddXor = 0x35;
constexpr int kEvenXor = 0x6C;

int SkipEvenPairs(int v) {
  while (v != 0 && (v & 1) == 0) v >>= 2;
  return v;
}

int KeystreamByte(int position) {
  int v = (position + kOffset) & kMask;
  const bool bit3 = (v & 8) != 0;
  v = SkipEvenPairs(bit3 ? v : v >> 1);
  if (v == 0) return 0;
  return ((v ^ (bit3 ? kOddXor : kEvenXor)) | 0x80) & 0xFF;
}

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CDECL Encoder(uint8_t* buffer, int32_t length) {
  if (buffer == nullptr) return 0;
  int key = 0;
  for (int32_t i = 0; i < length; ++i) {
    key = KeystreamByte(i);
    buffer[i] = static_cast<uint8_t>(buffer[i] ^ key);
  }
  return key;
}
