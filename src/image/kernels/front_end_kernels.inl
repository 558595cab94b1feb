// The difference terms in groups of up to a block's width of pixels in
// 16-bit lanes, a group's four term sums kept in registers down the rows of
// the block row (at most 16 x 510 a lane), then added across into the
// block. Groups start at multiples of their width, so each lies in one
// block; pixel 0 has no terms, and a group reaching past last_x is left to
// the pixel loop.
constexpr int kTermLanes = std::min(int(kVectorBytes / sizeof(int16_t)), kBlockSize);
static_assert(kBlockSize % kTermLanes == 0);
using TermWords = int16_t __attribute__((vector_size(kTermLanes * sizeof(int16_t))));
using TermBytes = uint8_t __attribute__((vector_size(kTermLanes)));

[[gnu::always_inline]] inline TermWords WidenedTermBytes(const uint8_t* bytes) {
#if ZENTROVA_KERNEL_VECTOR_BYTES == 16 && defined(__SSE2__)
  const __m128i loaded = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  return TermWords(_mm_unpacklo_epi8(loaded, _mm_setzero_si128()));
#elif ZENTROVA_KERNEL_VECTOR_BYTES >= 32 && defined(__x86_64__)
  // Sixteen lanes; GCC widens the generic form half a register at a time.
  return TermWords(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
#else
  TermBytes narrow;
  std::memcpy(&narrow, bytes, sizeof narrow);
  return __builtin_convertvector(narrow, TermWords);
#endif
}

// Lane i of v moved to lane i + 1 (lane 0 taking lane 0): the pixels left
// of a group at column 0, whose lane 0 is never counted.
template <size_t... I>
[[gnu::always_inline]] inline TermWords ShiftedRight(TermWords v, std::index_sequence<I...>) {
  return __builtin_shufflevector(v, v, (I == 0 ? 0 : int(I) - 1)...);
}

[[gnu::always_inline]] inline TermWords AbsoluteDifference(TermWords a, TermWords b) {
  return (a > b ? a : b) - (a < b ? a : b);
}

template <bool kFirstGroup>
[[gnu::always_inline]] inline void AddGroupTerms(const uint8_t* const* rows, int first, int last,
                                                 int x, DifferenceSums& block) {
  TermWords sum[kDifferenceTerms] = {};
  const auto left_of = [&](const uint8_t* r, const TermWords& at) __attribute__((always_inline)) {
    if constexpr (kFirstGroup) {
      return ShiftedRight(at, std::make_index_sequence<kTermLanes>());
    } else {
      return WidenedTermBytes(r + x - 1);
    }
  };
  for (int y = first; y <= last; ++y) {
    const uint8_t* above = rows[y - 1];
    const uint8_t* row = rows[y];
    const uint8_t* below = rows[y + 1];
    const TermWords g = WidenedTermBytes(row + x);
    const TermWords up = WidenedTermBytes(above + x);
    const TermWords down = WidenedTermBytes(below + x);
    sum[0] += AbsoluteDifference(g, left_of(row, g)) +
              AbsoluteDifference(g, WidenedTermBytes(row + x + 1));
    sum[1] += AbsoluteDifference(g, left_of(above, up)) +
              AbsoluteDifference(g, WidenedTermBytes(below + x + 1));
    sum[2] += AbsoluteDifference(g, up) + AbsoluteDifference(g, down);
    sum[3] += AbsoluteDifference(g, WidenedTermBytes(above + x + 1)) +
              AbsoluteDifference(g, left_of(below, down));
  }
  for (int t = 0; t < kDifferenceTerms; ++t) {
    int32_t total = 0;
    for (int i = kFirstGroup ? 1 : 0; i < kTermLanes; ++i) total += uint16_t(sum[t][i]);
    block[t] += total;
  }
}

void AddBlockTerms(const uint8_t* const* rows, int first, int last, int last_x, int columns,
                   uint16_t* sums, DifferenceSums* blocks) {
  if (last_x + 1 < kTermLanes) {
    plain::AddBlockTerms(rows, first, last, last_x, columns, sums, blocks);
    return;
  }
  AddGroupTerms<true>(rows, first, last, 0, blocks[0]);
  int x = kTermLanes;
  for (; x + kTermLanes - 1 <= last_x; x += kTermLanes)
    AddGroupTerms<false>(rows, first, last, x, blocks[x / kBlockSize]);
  for (int y = first; y <= last && x <= last_x; ++y) {
    const uint8_t* above = rows[y - 1];
    const uint8_t* row = rows[y];
    const uint8_t* below = rows[y + 1];
    for (int p = x; p <= last_x; ++p) {
      const int g = row[p];
      DifferenceSums& block = blocks[p / kBlockSize];
      block[0] += std::abs(g - row[p - 1]) + std::abs(g - row[p + 1]);
      block[1] += std::abs(g - above[p - 1]) + std::abs(g - below[p + 1]);
      block[2] += std::abs(g - above[p]) + std::abs(g - below[p]);
      block[3] += std::abs(g - above[p + 1]) + std::abs(g - below[p - 1]);
    }
  }
}

// One side of a group of columns, walking inward a row per step; each step
// reads two neighbouring rows, so the scan walks memory row by row instead
// of down single columns.
struct ColumnSides {
  std::array<int32_t, kSaturatedRunColumns> count{};
  std::array<uint8_t, kSaturatedRunColumns> stopped{};

  void Step(const uint8_t* __restrict row, const uint8_t* __restrict next, int first, int n,
            int margin) {
    for (int i = 0; i < n; ++i) {
      const uint8_t pixel = row[first + i];
      const bool active = !stopped[i] && (pixel == 0 || pixel == 255);
      const bool same = pixel == next[first + i];
      count[i] += active ? (same ? 1 : margin) : 0;
      stopped[i] = uint8_t(stopped[i] | (active && !same));
    }
  }
};

void SaturatedRuns(const uint8_t* const* rows, int height, int first, int n, int steps, int margin,
                   int32_t* top, int32_t* bottom) {
  ColumnSides top_sides, bottom_sides;
  for (int k = 0; k < steps; ++k) {
    top_sides.Step(rows[k], rows[k + 1], first, n, margin);
    bottom_sides.Step(rows[height - 1 - k], rows[height - 2 - k], first, n, margin);
  }
  std::copy_n(top_sides.count.begin(), n, top);
  std::copy_n(bottom_sides.count.begin(), n, bottom);
}

// A register of bytes, a pixel to a lane.
using PixelBytes = uint8_t __attribute__((vector_size(kVectorBytes)));
constexpr int kPixelLanes = int(kVectorBytes);

[[gnu::always_inline]] inline PixelBytes LoadPixels(const uint8_t* p) {
  PixelBytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline PixelBytes Least(PixelBytes a, PixelBytes b) { return a < b ? a : b; }
[[gnu::always_inline]] inline PixelBytes Greatest(PixelBytes a, PixelBytes b) {
  return a > b ? a : b;
}

[[gnu::always_inline]] inline void OrderLanes(PixelBytes& a, PixelBytes& b) {
  const PixelBytes low = Least(a, b);
  b = Greatest(a, b);
  a = low;
}

[[gnu::always_inline]] inline void SortLanes(PixelBytes& a, PixelBytes& b, PixelBytes& c,
                                            PixelBytes& d) {
  OrderLanes(a, b);
  OrderLanes(c, d);
  OrderLanes(a, c);
  OrderLanes(b, d);
  OrderLanes(b, c);
}

// MiddlePairOfEight lane by lane, and the truncated mean of the pair.
[[gnu::always_inline]] inline PixelBytes MedianLanes(const uint8_t* above, const uint8_t* row,
                                                     const uint8_t* below, int x) {
  PixelBytes a0 = LoadPixels(above + x - 1), a1 = LoadPixels(above + x),
             a2 = LoadPixels(above + x + 1), a3 = LoadPixels(row + x - 1);
  PixelBytes b0 = LoadPixels(row + x + 1), b1 = LoadPixels(below + x - 1),
             b2 = LoadPixels(below + x), b3 = LoadPixels(below + x + 1);
  SortLanes(a0, a1, a2, a3);
  SortLanes(b0, b1, b2, b3);
  const PixelBytes lower = Least(Least(Least(a3, b3), Greatest(a0, b2)),
                                 Least(Greatest(a1, b1), Greatest(a2, b0)));
  const PixelBytes upper = Greatest(Greatest(Greatest(a0, b0), Least(a1, b3)),
                                    Greatest(Least(a2, b2), Least(a3, b1)));
  return (lower >> 1) + (upper >> 1) + (lower & upper & 1);
}

// The same values as NeighbourMedian, a register of pixels at a time; the
// last group overlaps the one before it when the span is not a whole number
// of groups, which leaves the extremes as they are.
ByteRange MedianRange(ByteRange range, const uint8_t* above, const uint8_t* row,
                      const uint8_t* below, int first, int last) {
  if (last - first < kPixelLanes) return plain::MedianRange(range, above, row, below, first, last);
  PixelBytes lo = PixelBytes{} + range.lo;
  PixelBytes hi = PixelBytes{} + range.hi;
  for (int x = first;; x += kPixelLanes) {
    const int group = std::min(x, last - kPixelLanes);
    const PixelBytes median = MedianLanes(above, row, below, group);
    lo = Least(lo, median);
    hi = Greatest(hi, median);
    if (group + kPixelLanes >= last) break;
  }
  for (int i = 0; i < kPixelLanes; ++i) {
    range.lo = std::min(range.lo, lo[i]);
    range.hi = std::max(range.hi, hi[i]);
  }
  return range;
}

constexpr FrontEndKernels kFrontEndKernels = {
    .add_block_terms = AddBlockTerms,
    .saturated_runs = SaturatedRuns,
    .median_range = MedianRange,
};
