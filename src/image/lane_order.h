// Where a narrow value sits inside a wider vector lane depends on the
// machine's byte order. The vector loops widen, narrow and shift lanes
// through these helpers, so that the order is handled here once and every
// loop reads the same on either kind of machine.
#pragma once

#include <bit>
#include <cstddef>
#include <utility>

// The helpers take and give vectors by value, and are always inlined into
// the loop that calls them, so the calling convention of vector arguments
// (which differs between the baseline and the AVX2 build) never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zentrova {

// The memory position, 0 .. parts - 1, of the lowest-order part of a lane
// made of `parts` narrow elements.
inline constexpr int LowPart(int parts) {
  return std::endian::native == std::endian::little ? 0 : parts - 1;
}

namespace lane_order_detail {
template <int Ratio, class Narrow, std::size_t... I>
[[gnu::always_inline]] inline auto Spread(Narrow narrow, std::index_sequence<I...>) {
  constexpr int kLanes = int(sizeof(Narrow) / sizeof(narrow[0]));
  // Index kLanes picks the first lane of the zero vector.
  return __builtin_shufflevector(narrow, Narrow{},
                                 (int(I) % Ratio == LowPart(Ratio) ? int(I) / Ratio : kLanes)...);
}
template <int Ratio, class Narrow, std::size_t... I>
[[gnu::always_inline]] inline auto LowParts(Narrow parts, std::index_sequence<I...>) {
  return __builtin_shufflevector(parts, parts, (int(I) * Ratio + LowPart(Ratio))...);
}
}  // namespace lane_order_detail

// Each lane of `narrow` beside Ratio - 1 zeros, in the low-order part of a
// lane Ratio times as wide: the bytes of the zero-extended wide vector (copy
// them into it). One shuffle, where a conversion takes several steps.
template <int Ratio, class Narrow>
[[gnu::always_inline]] inline auto ZeroExtendedParts(Narrow narrow) {
  constexpr std::size_t kLanes = sizeof(Narrow) / sizeof(narrow[0]);
  return lane_order_detail::Spread<Ratio>(narrow, std::make_index_sequence<kLanes * Ratio>());
}

// The low-order part of each lane of a vector of wide lanes seen as narrow
// `parts` (Ratio of them to a lane): the wide lanes truncated, packed.
template <int Ratio, class Narrow>
[[gnu::always_inline]] inline auto LowPartsOfLanes(Narrow parts) {
  constexpr std::size_t kLanes = sizeof(Narrow) / sizeof(parts[0]);
  return lane_order_detail::LowParts<Ratio>(parts, std::make_index_sequence<kLanes / Ratio>());
}

// Each 32-bit half of every 64-bit lane moved to the higher-order half (the
// lower-order half becomes 0): 32-bit lane 2k goes to lane 2k + 1 in memory
// order on every machine.
template <class Pairs>
[[gnu::always_inline]] inline Pairs NextLaneWithinPairs(Pairs pairs) {
  if constexpr (std::endian::native == std::endian::little) {
    return pairs << 32;
  } else {
    return pairs >> 32;
  }
}

}  // namespace zentrova

#pragma GCC diagnostic pop
