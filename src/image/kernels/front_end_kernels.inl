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

// The same values as NeighbourMedian, in one loop over the row without a
// call per pixel.
ByteRange MedianRange(ByteRange range, const uint8_t* above, const uint8_t* row,
                      const uint8_t* below, int first, int last) {
  uint8_t lo = range.lo;
  uint8_t hi = range.hi;
  for (int x = first; x < last; ++x) {
    const MiddlePair middle = MiddlePairOfEight(above[x - 1], above[x], above[x + 1], row[x - 1],
                                                row[x + 1], below[x - 1], below[x], below[x + 1]);
    // (lower + upper) / 2 without leaving the byte range.
    const uint8_t median =
        uint8_t((middle.lower >> 1) + (middle.upper >> 1) + (middle.lower & middle.upper & 1));
    lo = std::min(lo, median);
    hi = std::max(hi, median);
  }
  return {lo, hi};
}

constexpr FrontEndKernels kFrontEndKernels = {
    .add_block_terms = AddBlockTerms,
    .saturated_runs = SaturatedRuns,
    .median_range = MedianRange,
};
