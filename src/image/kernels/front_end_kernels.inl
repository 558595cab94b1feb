// Adds |g - before[x + shift]| + |g - after[x - shift]| for g = row[x],
// x = 1 .. last, to column[x]: one difference term along a row.
[[gnu::always_inline]] inline void AddTerm(uint16_t* __restrict column,
                                           const uint8_t* __restrict row,
                                           const uint8_t* __restrict before,
                                           const uint8_t* __restrict after, int shift, int last) {
  for (int x = 1; x <= last; ++x) {
    const int g = row[x];
    column[x] =
        uint16_t(column[x] + std::abs(g - before[x + shift]) + std::abs(g - after[x - shift]));
  }
}

// The terms are first summed per pixel column (a column sums at most 16 x
// 510, so 16 bits hold it), then per block.
void AddBlockTerms(const uint8_t* const* rows, int first, int last, int last_x, int columns,
                   uint16_t* sums, DifferenceSums* blocks) {
  const size_t span = size_t(columns) * kBlockSize;
  std::fill_n(sums, span * kDifferenceTerms, 0);
  uint16_t* term[kDifferenceTerms];
  for (int t = 0; t < kDifferenceTerms; ++t) term[t] = sums + span * t;
  for (int y = first; y <= last; ++y) {
    const uint8_t* above = rows[y - 1];
    const uint8_t* row = rows[y];
    const uint8_t* below = rows[y + 1];
    AddTerm(term[0], row, row, row, -1, last_x);
    AddTerm(term[1], row, above, below, -1, last_x);
    AddTerm(term[2], row, above, below, 0, last_x);
    AddTerm(term[3], row, above, below, 1, last_x);
  }
  for (int bx = 0; bx < columns; ++bx) {
    DifferenceSums& block = blocks[bx];
    for (int t = 0; t < kDifferenceTerms; ++t)
      for (int x = bx * kBlockSize; x < (bx + 1) * kBlockSize; ++x) block[t] += term[t][x];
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
