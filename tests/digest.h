// The tests' one digest: 64-bit FNV-1a over bytes and over 32-bit values
// (low byte first), and its hexadecimal form for pinned values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zentrova_test {

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Add(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  }
  void Add(int32_t v) {
    for (int b = 0; b < 4; ++b) h = (h ^ ((uint32_t(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
  }
  template <class Bytes>
  static uint64_t Of(const Bytes& bytes) {
    Digest d;
    d.Add(bytes.data(), bytes.size());
    return d.h;
  }
};

inline std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace zentrova_test
