void MarkEdges(const uint8_t* above, const uint8_t* row, const uint8_t* below, const uint8_t* codes,
               int width, uint8_t* counted, uint8_t* edge) {
  plain::MarkEdges(above, row, below, codes, width, counted, edge);
}

// The direction factor of a 7-bit code without a table, so that vector
// lanes need no gather: codes past the table take 100; the table repeats
// every 60 codes and is symmetric about code 30, and over the folded code
// t = 0..30 it falls by one per code from 93 at t = 11 to 80 at t = 24, with
// steps before and after that run. The every-target test checks it against
// the table for every code.
template <typename T>
[[gnu::always_inline]] constexpr T FoldedDirectionFactor(T code) {
  const T half = T(code >= 60 ? code - 60 : code);
  const T t = T(half <= 30 ? half : 60 - half);
  const T steep = T(104 - std::clamp<T>(t, 11, 24));
  const T early = T(t <= 10 ? 7 - (t >= 3) - (std::clamp<T>(t, 5, 9) - 5) : 0);
  const T late = T((t >= 25) + (t >= 28));
  return T(code >= kDirectionCodes ? 100 : steep + early - late);
}

// The direction factor of every 7-bit code, for the pixel loop.
constexpr std::array<uint8_t, 128> kFactorOfCode = [] {
  std::array<uint8_t, 128> factors{};
  for (int code = 0; code < 128; ++code) factors[size_t(code)] = uint8_t(FoldedDirectionFactor(code));
  return factors;
}();

// The multiplier form a pixel at a time, skipping background pixels: with
// 16-byte registers the multipliers and factors would be gathered lane by
// lane and the 32-bit products emulated, which costs more than the pixel.
[[gnu::always_inline]] inline void WriteDensityByPixel(uint8_t* __restrict out,
                                                       const uint8_t* __restrict codes,
                                                       const int32_t* __restrict counted,
                                                       const int32_t* __restrict edges, int width,
                                                       const uint32_t* __restrict multipliers) {
  for (int x = 0; x < width; ++x) {
    const uint8_t code = codes[x];
    if (code & kBackgroundBit) continue;
    const uint32_t share = (uint32_t(edges[x]) * multipliers[counted[x]]) >> kEdgeShareShift;
    out[x] = uint8_t(uint32_t{kFactorOfCode[code & kCodeMask]} * share / 100);
  }
}

// The share lies in 0..255 (there are never more edge pixels than counted
// ones); without multipliers it is taken by restoring steps.
void WriteDensity(uint8_t* __restrict out, const uint8_t* __restrict codes,
                  const int32_t* __restrict counted, const int32_t* __restrict edges, int width,
                  const uint32_t* __restrict multipliers) {
  if (multipliers) {
#if ZENTROVA_KERNEL_VECTOR_BYTES == 16
    WriteDensityByPixel(out, codes, counted, edges, width, multipliers);
    return;
#endif
    for (int x = 0; x < width; ++x) {
      const uint16_t share =
          uint16_t((uint32_t(edges[x]) * multipliers[counted[x]]) >> kEdgeShareShift);
      const uint16_t factor = FoldedDirectionFactor<uint16_t>(uint16_t(codes[x] & kCodeMask));
      const uint8_t density = uint8_t(uint16_t(factor * share) / 100);
      out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const uint32_t share = BoundedQuotient<8>(uint32_t(edges[x]) * 255, uint32_t(counted[x]));
    const int32_t factor = FoldedDirectionFactor<int32_t>(codes[x] & kCodeMask);
    const uint8_t density = counted[x] == 0 ? 0 : uint8_t(factor * int32_t(share) / 100);
    out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
  }
}

// Each case its own loop, so that every one runs on whole vectors.
void MoveMarkColumns(uint32_t* __restrict columns, const uint8_t* __restrict entering_counted,
                     const uint8_t* __restrict entering_edges,
                     const uint8_t* __restrict leaving_counted,
                     const uint8_t* __restrict leaving_edges, int n) {
  if (entering_counted && leaving_counted) {
    for (int x = 0; x < n; ++x)
      columns[x] += (entering_counted[x] + (uint32_t{entering_edges[x]} << 16)) -
                    (leaving_counted[x] + (uint32_t{leaving_edges[x]} << 16));
  } else if (entering_counted) {
    for (int x = 0; x < n; ++x)
      columns[x] += entering_counted[x] + (uint32_t{entering_edges[x]} << 16);
  } else if (leaving_counted) {
    for (int x = 0; x < n; ++x)
      columns[x] -= leaving_counted[x] + (uint32_t{leaving_edges[x]} << 16);
  }
}

#if ZENTROVA_KERNEL_VECTOR_BYTES >= 32 && defined(__x86_64__)
// The direction factors as 32-bit lanes, for gathers.
constexpr std::array<uint32_t, 128> kWideFactorOfCode = [] {
  std::array<uint32_t, 128> factors{};
  for (int code = 0; code < 128; ++code) factors[size_t(code)] = kFactorOfCode[size_t(code)];
  return factors;
}();

// Eight pixels from x of the multiplier form, with the multipliers and the
// factors gathered (GCC would take each lane apart instead); x / 100 for x
// <= 255 x 100 is (x x 5243) >> 19.
[[gnu::always_inline]] inline void PackedDensityGroup(uint8_t* out, const uint8_t* codes,
                                                      const uint32_t* sums, int x,
                                                      const uint32_t* multipliers) {
  const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + x));
  const __m256i counted = _mm256_and_si256(packed, _mm256_set1_epi32(0xFFFF));
  const __m256i edges = _mm256_srli_epi32(packed, 16);
  const __m256i multiplier =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(multipliers), counted, 4);
  const __m256i share = _mm256_srli_epi32(_mm256_mullo_epi32(edges, multiplier), kEdgeShareShift);
  const __m128i code_bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes + x));
  const __m256i code = _mm256_and_si256(_mm256_cvtepu8_epi32(code_bytes), _mm256_set1_epi32(kCodeMask));
  const __m256i factor =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(kWideFactorOfCode.data()), code, 4);
  const __m256i density = _mm256_srli_epi32(
      _mm256_mullo_epi32(_mm256_mullo_epi32(factor, share), _mm256_set1_epi32(5243)), 19);
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(density),
                                         _mm256_extracti128_si256(density, 1));
  const __m128i bytes = _mm_packus_epi16(words, words);
  const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + x));
  // The background bit is each code byte's top bit, which blendv reads.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_blendv_epi8(bytes, old, code_bytes));
}
#endif

// As WriteDensity, the two counts taken apart first.
void WritePackedDensity(uint8_t* __restrict out, const uint8_t* __restrict codes,
                        const uint32_t* __restrict sums, int width,
                        const uint32_t* __restrict multipliers) {
  if (multipliers) {
#if ZENTROVA_KERNEL_VECTOR_BYTES == 16
    for (int x = 0; x < width; ++x) {
      const uint8_t code = codes[x];
      if (code & kBackgroundBit) continue;
      const uint32_t share = ((sums[x] >> 16) * multipliers[sums[x] & 0xFFFF]) >> kEdgeShareShift;
      out[x] = uint8_t(uint32_t{kFactorOfCode[code & kCodeMask]} * share / 100);
    }
    return;
#elif ZENTROVA_KERNEL_VECTOR_BYTES >= 32 && defined(__x86_64__)
    // The last group overlaps the one before it: its pixels come out the
    // same a second time.
    if (width >= 8) {
      for (int x = 0;; x += 8) {
        const int group = std::min(x, width - 8);
        PackedDensityGroup(out, codes, sums, group, multipliers);
        if (group + 8 >= width) break;
      }
      return;
    }
#endif
    for (int x = 0; x < width; ++x) {
      const uint16_t share =
          uint16_t(((sums[x] >> 16) * multipliers[sums[x] & 0xFFFF]) >> kEdgeShareShift);
      const uint16_t factor = FoldedDirectionFactor<uint16_t>(uint16_t(codes[x] & kCodeMask));
      const uint8_t density = uint8_t(uint16_t(factor * share) / 100);
      out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const uint32_t counted = sums[x] & 0xFFFF;
    const uint32_t share = BoundedQuotient<8>((sums[x] >> 16) * 255, counted);
    const int32_t factor = FoldedDirectionFactor<int32_t>(codes[x] & kCodeMask);
    const uint8_t density = counted == 0 ? 0 : uint8_t(factor * int32_t(share) / 100);
    out[x] = (codes[x] & kBackgroundBit) ? out[x] : density;
  }
}

// Columns are summed in int32 within chunks of 32768 (a chunk's offsets sum
// to below 2^30), then carried into int64.
RowForeground CountForeground(const uint8_t* codes, int width) {
  constexpr int kChunk = 32768;
  RowForeground total;
  for (int start = 0; start < width; start += kChunk) {
    const int end = std::min(width, start + kChunk);
    int32_t count = 0;
    int32_t offset_sum = 0;
    for (int x = start; x < end; ++x) {
      const int32_t foreground = (codes[x] & kBackgroundBit) == 0;
      count += foreground;
      offset_sum += foreground * (x - start);
    }
    total.count += count;
    total.column_sum += offset_sum + int64_t{start} * count;
  }
  return total;
}

RowEdges CountEdges(const uint8_t* codes, const uint8_t* above, const uint8_t* row,
                    const uint8_t* below, int left, int right) {
  return plain::CountEdges(codes, above, row, below, left, right);
}

constexpr DensityKernels kDensityKernels = {
    .mark_edges = MarkEdges,
    .write_density = WriteDensity,
    .move_mark_columns = MoveMarkColumns,
    .write_packed_density = WritePackedDensity,
    .count_foreground = CountForeground,
    .count_edges = CountEdges,
};
