// Lane masks of the window search's pre-filter as bits 0 .. 15: a single
// instruction where SSE2 is available (every x86-64 build, and the 32-bit
// build when its baseline has it), the portable LaneBits elsewhere.
#pragma once

#include <cstdint>

#include "image/byte_lanes.h"

namespace zentrova {

// Lanes of 0xFF or 0 as bits 0 .. 15, lane i giving bit i; equal to LaneBits.
inline uint32_t WindowLaneBits(ByteLanes set) {
#if defined(__SSE2__)
  using CharLanes = char __attribute__((vector_size(kByteLanes)));
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<CharLanes>(set)));
#else
  return LaneBits(set);
#endif
}

}  // namespace zentrova
