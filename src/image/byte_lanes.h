// Sixteen 8-bit pixels side by side as one vector (GCC and Clang vector
// extension), for per-row loops that work on whole groups of pixels without
// branches. Comparisons give 0xFF or 0 in each lane. Lane i is the pixel at
// offset i in memory on every machine, and bit i of a lane mask stands for it.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentrova {

inline constexpr int kByteLanes = 16;
using ByteLanes = uint8_t __attribute__((vector_size(kByteLanes)));

inline ByteLanes LoadByteLanes(const uint8_t* p) {
  ByteLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreByteLanes(uint8_t* p, ByteLanes v) {
  std::memcpy(p, &v, sizeof v);
}

// Lanes equal to 0 as 0xFF, others as 0.
inline ByteLanes ZeroLanes(ByteLanes v) {
  return reinterpret_cast<ByteLanes>(v == ByteLanes{});
}

inline constexpr ByteLanes kLaneWeights = {1, 2, 4, 8, 16, 32, 64, 128,
                                           1, 2, 4, 8, 16, 32, 64, 128};

// Lanes of 0xFF or 0 as bits 0 .. 15: on x86 the lanes' top bits gathered
// by one instruction; elsewhere each lane keeps its own bit of a byte, so a
// multiply sums a half's eight bytes into its top byte without carries.
inline uint32_t LaneBits(ByteLanes set) {
#if defined(__SSE2__)
  return uint32_t(_mm_movemask_epi8(reinterpret_cast<__m128i>(set)));
#else
  using Halves = uint64_t __attribute__((vector_size(kByteLanes)));
  const Halves halves = reinterpret_cast<Halves>(set & kLaneWeights);
  constexpr uint64_t kSumBytes = 0x0101010101010101;
  return uint32_t((halves[0] * kSumBytes) >> 56) | uint32_t(((halves[1] * kSumBytes) >> 56) << 8);
#endif
}

// Eight lanes of 0xFF or 0 for each byte of bits, bit i giving lane i.
inline constexpr auto kBitSpread = [] {
  struct Table {
    uint8_t lanes[256][8];
  } table{};
  for (int bits = 0; bits < 256; ++bits)
    for (int i = 0; i < 8; ++i) table.lanes[bits][i] = ((bits >> i) & 1) != 0 ? 0xFF : 0;
  return table;
}();

// Bits 0 .. 15 as lanes of 0xFF (bit set) or 0.
inline ByteLanes BitLanes(uint32_t bits) {
  ByteLanes v;
  uint8_t lanes[kByteLanes];
  std::memcpy(lanes, kBitSpread.lanes[bits & 0xFF], 8);
  std::memcpy(lanes + 8, kBitSpread.lanes[(bits >> 8) & 0xFF], 8);
  std::memcpy(&v, lanes, sizeof v);
  return v;
}

}  // namespace zentrova
