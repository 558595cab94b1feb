void DeviationRow(const uint8_t* __restrict mean, const uint8_t* __restrict source, int width,
                  uint8_t* __restrict out) {
  plain::DeviationRow(mean, source, width, out);
}

// The stretch in groups of a register of 16-bit lanes: every value of the
// reference lies within 0 .. 255, and the dividend offset x 255 within 16
// bits.
constexpr int kStretchLanes = int(kVectorBytes / sizeof(int16_t));
using StretchWords = int16_t __attribute__((vector_size(kVectorBytes)));
using UnsignedStretchWords = uint16_t __attribute__((vector_size(kVectorBytes)));
using StretchBytes = uint8_t __attribute__((vector_size(kStretchLanes)));
using StretchWordBytes = uint8_t __attribute__((vector_size(kVectorBytes)));
using StretchDeviations = int32_t __attribute__((vector_size(kVectorBytes)));

// The low 16-bit half of every 32-bit lane of low, then of high.
template <size_t... I>
[[gnu::always_inline]] inline UnsignedStretchWords LowHalves(UnsignedStretchWords low,
                                                             UnsignedStretchWords high,
                                                             std::index_sequence<I...>) {
  return __builtin_shufflevector(low, high, (2 * int(I) + LowPart(2))...);
}

// The widening and narrowing steps. With 16-byte registers (SSE2) through
// the unpack and pack instructions: GCC takes the half-register byte vectors
// of the generic form one lane at a time there.
[[gnu::always_inline]] inline StretchWords WidenedBytes(const uint8_t* bytes) {
#if ZENTROVA_KERNEL_VECTOR_BYTES == 16 && defined(__SSE2__)
  const __m128i loaded = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  return StretchWords(_mm_unpacklo_epi8(loaded, _mm_setzero_si128()));
#elif ZENTROVA_KERNEL_VECTOR_BYTES == 64 && defined(__x86_64__)
  // GCC widens the generic form here half a register at a time.
  return StretchWords(
      _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes))));
#else
  StretchBytes narrow;
  std::memcpy(&narrow, bytes, sizeof narrow);
  return __builtin_convertvector(narrow, StretchWords);
#endif
}

// Values 0 .. 255 in 32-bit lanes, in 16-bit lanes.
[[gnu::always_inline]] inline StretchWords NarrowedDeviations(const int32_t* deviation) {
  StretchDeviations low, high;
  std::memcpy(&low, deviation, sizeof low);
  std::memcpy(&high, deviation + kStretchLanes / 2, sizeof high);
#if ZENTROVA_KERNEL_VECTOR_BYTES == 16 && defined(__SSE2__)
  return StretchWords(_mm_packs_epi32(__m128i(low), __m128i(high)));
#else
  return StretchWords(LowHalves(UnsignedStretchWords(low), UnsignedStretchWords(high),
                                std::make_index_sequence<kStretchLanes>()));
#endif
}

// Values 0 .. 255 in 16-bit lanes, stored as bytes.
[[gnu::always_inline]] inline void StoreNarrowed(uint8_t* out, StretchWords words) {
#if ZENTROVA_KERNEL_VECTOR_BYTES == 16 && defined(__SSE2__)
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(__m128i(words), __m128i(words)));
#else
  StretchWordBytes word_bytes;
  std::memcpy(&word_bytes, &words, sizeof word_bytes);
  const StretchBytes bytes = LowPartsOfLanes<2>(word_bytes);
  std::memcpy(out, &bytes, sizeof bytes);
#endif
}

// Pixels x .. x + kStretchLanes - 1 stretched into out; all-ones lanes
// where a pixel is flat.
[[gnu::always_inline]] inline StretchWords StretchGroup(uint8_t* out, const uint8_t* row,
                                                        const uint8_t* source,
                                                        const int32_t* deviation, int x,
                                                        int16_t flat_spread) {
  const StretchWords v = WidenedBytes(row + x);
  const StretchWords s = WidenedBytes(source + x);
  const StretchWords g = NarrowedDeviations(deviation + x);
  const StretchWords zero{};
  const StretchWords top = zero + 255;
  const StretchWords below = v - g, above = v + g;
  const StretchWords lo = below > zero ? below : zero;
  const StretchWords hi = above < top ? above : top;
  const StretchWords spread = hi - lo;
  const StretchWords from_lo = s - lo;
  const StretchWords clamped = from_lo > zero ? from_lo : zero;
  const StretchWords offset = clamped < spread ? clamped : spread;
  // StretchQuotient lane by lane.
  const UnsignedStretchWords dividend = UnsignedStretchWords(offset) * 255;
  const UnsignedStretchWords top_step = UnsignedStretchWords(spread) << 7;
  const UnsignedStretchWords top_bit = UnsignedStretchWords(dividend >= top_step);
  const StretchWords rest = StretchWords(dividend - (top_step & top_bit));
  const StretchWords quotient = StretchWords(top_bit & 128) | BoundedQuotient<7>(rest, spread);
  const StretchWords flat = StretchWords(spread <= flat_spread);
  StoreNarrowed(out, flat ? s : quotient);
  return flat;
}

// The last group, when the width is not a whole number of groups, overlaps
// the one before it; it is worked out first, as the row is rewritten in
// place, and only its own pixels count as flat.
int StretchRow(uint8_t* row, const uint8_t* __restrict source, const int32_t* __restrict deviation,
               int width, int16_t flat_spread) {
  if (width < kStretchLanes) return plain::StretchRow(row, source, deviation, width, flat_spread);
  const int whole = width - width % kStretchLanes;
  alignas(16) uint8_t last[kStretchLanes];
  int flat = 0;
  if (whole < width) {
    const StretchWords last_flat =
        StretchGroup(last, row, source, deviation, width - kStretchLanes, flat_spread);
    for (int i = kStretchLanes - (width - whole); i < kStretchLanes; ++i) flat -= last_flat[i];
  }
  // Flat pixels counted in 16-bit lanes, emptied before they could wrap.
  constexpr int kGroupsPerCount = 16384;
  for (int start = 0; start < whole; start += kGroupsPerCount * kStretchLanes) {
    const int end = std::min(whole, start + kGroupsPerCount * kStretchLanes);
    StretchWords flat_lanes{};
    for (int x = start; x < end; x += kStretchLanes)
      flat_lanes -= StretchGroup(row + x, row, source, deviation, x, flat_spread);
    for (int i = 0; i < kStretchLanes; ++i) flat += flat_lanes[i];
  }
  if (whole < width) std::memcpy(row + width - kStretchLanes, last, sizeof last);
  return flat;
}

constexpr ContrastKernels kContrastKernels = {
    .deviation_row = DeviationRow,
    .stretch_row = StretchRow,
};
