// The scrambler's keystream: every template byte is XORed with a byte that
// depends only on its position. The stream repeats every 256 positions and is
// compile-time data, so scrambling costs one XOR per byte.
#pragma once

#include <array>
#include <cstdint>

namespace zentrova {

namespace keystream_detail {

// Constants of the keystream. They are part of the stored-template format: a
// library with other values cannot read templates scrambled with these. With
// this offset the first 85 bytes (the whole header and the first minutiae)
// all get a non-zero keystream byte; further on, isolated pairs of zero bytes
// remain, which the shifting rule cannot avoid (it maps 0 to 0).
inline constexpr int kOffset = 0xAB;
inline constexpr int kMask = 0xFF;
inline constexpr int kOddXor = 0x35;
inline constexpr int kEvenXor = 0x6C;

constexpr int SkipEvenPairs(int v) {
  while (v != 0 && (v & 1) == 0) v >>= 2;
  return v;
}

// Keystream byte of the masked value v = (position + offset) AND mask.
constexpr uint8_t StreamByte(int v) {
  const bool bit3 = (v & 8) != 0;
  v = SkipEvenPairs(bit3 ? v : v >> 1);
  if (v == 0) return 0;
  return static_cast<uint8_t>(((v ^ (bit3 ? kOddXor : kEvenXor)) | 0x80) & 0xFF);
}

constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = StreamByte(v);
  return table;
}

inline constexpr std::array<uint8_t, 256> kTable = MakeTable();

}  // namespace keystream_detail

// The keystream byte for a byte position (any non-negative position).
constexpr uint8_t KeystreamByte(int32_t position) {
  return keystream_detail::kTable[(position + keystream_detail::kOffset) & keystream_detail::kMask];
}

namespace keystream_detail {

// The stream by position over one period, so that the scrambling loop reads
// it in order and the compiler turns it into vector instructions.
inline constexpr std::array<uint8_t, 256> kByPosition = [] {
  std::array<uint8_t, 256> stream{};
  for (int i = 0; i < 256; ++i) stream[i] = KeystreamByte(i);
  return stream;
}();

}  // namespace keystream_detail

// The one scrambler: out[i] = in[i] XOR keystream(i) for i in 0..size-1; in
// and out may be the same buffer. Scrambling and unscrambling are the same
// operation.
inline void ApplyKeystream(const uint8_t* in, uint8_t* out, int32_t size) {
  for (int32_t start = 0; start < size; start += 256) {
    const int32_t n = size - start < 256 ? size - start : 256;
    for (int32_t i = 0; i < n; ++i)
      out[start + i] = static_cast<uint8_t>(in[start + i] ^ keystream_detail::kByPosition[i]);
  }
}

}  // namespace zentrova
