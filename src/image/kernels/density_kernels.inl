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
    .count_foreground = CountForeground,
    .count_edges = CountEdges,
};
