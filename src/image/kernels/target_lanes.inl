// Lane steps whose best form depends on the width of the target's vector
// registers (kVectorBytes, set by the target's translation unit). GCC splits
// most operations on vectors wider than a register into register-wide
// pieces, but not all: it divides by a constant, and narrows or widens
// through a shuffle, one lane at a time in scalar code. These helpers take
// such steps a register at a time; on a target whose registers hold the
// whole vector they are the plain operation.
constexpr size_t kVectorBytes = ZENTROVA_KERNEL_VECTOR_BYTES;

template <class Element, size_t kBytes>
struct VectorOf {
  using type [[gnu::vector_size(kBytes)]] = Element;
};

template <class V>
using LaneOf = std::remove_cvref_t<decltype(std::declval<V>()[0])>;

// v / kDivisor lane by lane (truncated).
template <uint32_t kDivisor, class V>
[[gnu::always_inline]] inline V DivideLanes(V v) {
  if constexpr (sizeof(V) > kVectorBytes) {
    using Half = typename VectorOf<LaneOf<V>, sizeof(V) / 2>::type;
    Half half[2];
    std::memcpy(half, &v, sizeof v);
    half[0] = DivideLanes<kDivisor>(half[0]);
    half[1] = DivideLanes<kDivisor>(half[1]);
    std::memcpy(&v, half, sizeof v);
    return v;
  } else {
    return v / LaneOf<V>(kDivisor);
  }
}

// Every lane of `narrow` zero-extended to a lane of Wide (as many lanes,
// each wider): a conversion where Wide is wider than a register, else the
// single shuffle of ZeroExtendedParts.
template <class Wide, class Narrow>
[[gnu::always_inline]] inline Wide WidenLanes(Narrow narrow) {
  if constexpr (sizeof(Wide) > kVectorBytes) {
    return __builtin_convertvector(narrow, Wide);
  } else {
    constexpr int kRatio = int(sizeof(LaneOf<Wide>) / sizeof(LaneOf<Narrow>));
    const auto spread = ZeroExtendedParts<kRatio>(narrow);
    Wide wide;
    std::memcpy(&wide, &spread, sizeof wide);
    return wide;
  }
}

// 32-bit lanes of values 0 .. 255 as bytes, lane 0 first in memory, in a
// word of as many bytes as there are lanes: where the lanes are wider than
// a register, through 16-bit lanes a register at a time, else the single
// shuffle of LowPartsOfLanes.
template <class Word, class V>
[[gnu::always_inline]] inline Word PackedLaneBytes(V lanes) {
  constexpr size_t kLanes = sizeof(V) / sizeof(uint32_t);
  static_assert(sizeof(Word) == kLanes);
  using Bytes = typename VectorOf<uint8_t, kLanes>::type;
  Bytes packed;
  if constexpr (sizeof(V) > kVectorBytes) {
    using Words = typename VectorOf<uint16_t, 2 * kLanes>::type;
    packed = __builtin_convertvector(__builtin_convertvector(lanes, Words), Bytes);
  } else {
    using LaneBytes = typename VectorOf<uint8_t, sizeof(V)>::type;
    LaneBytes bytes;
    std::memcpy(&bytes, &lanes, sizeof bytes);
    packed = LowPartsOfLanes<4>(bytes);
  }
  Word word;
  std::memcpy(&word, &packed, sizeof word);
  return word;
}
