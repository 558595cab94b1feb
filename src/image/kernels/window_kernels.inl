void Widen(const uint8_t* __restrict values, int n, uint16_t* __restrict out) {
  plain::Widen(values, n, out);
}

// Eight lanes of 16 bits; vector lanes wrap, and every total is only ever
// used as a difference that fits 16 bits.
using Words = uint16_t __attribute__((vector_size(16)));

// Within a group of eight lanes the running total takes three shifted
// additions, so only the carry from group to group is a chain, of one
// addition per group.
void RunningTotals(const uint16_t* __restrict values, int n, uint16_t* __restrict out) {
  const Words zero = {};
  Words carry = zero;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Words v;
    std::memcpy(&v, values + i, sizeof v);
    v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
    v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
    v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
    const Words totals = v + carry;
    std::memcpy(out + i, &totals, sizeof totals);
    carry += __builtin_shufflevector(v, v, 7, 7, 7, 7, 7, 7, 7, 7);
  }
  uint16_t total = carry[0];
  for (; i < n; ++i) {
    total = uint16_t(total + values[i]);
    out[i] = total;
  }
}

void SpanSums(const uint16_t* __restrict totals, int span, int n, uint16_t* __restrict out) {
  plain::SpanSums(totals, span, n, out);
}

void AddWords(uint16_t* __restrict sums, const uint16_t* __restrict entering, int n) {
  plain::AddWords(sums, entering, n);
}

void SubtractWords(uint16_t* __restrict sums, const uint16_t* __restrict leaving, int n) {
  plain::SubtractWords(sums, leaving, n);
}

void ReplaceWords(uint16_t* __restrict sums, const uint16_t* __restrict leaving,
                  const uint16_t* __restrict entering, int n) {
  plain::ReplaceWords(sums, leaving, entering, n);
}

void AddBytes(int32_t* __restrict columns, const uint8_t* __restrict values, int n) {
  plain::AddBytes(columns, values, n);
}

void SubtractBytes(int32_t* __restrict columns, const uint8_t* __restrict values, int n) {
  plain::SubtractBytes(columns, values, n);
}

void ReplaceBytes(int32_t* __restrict columns, const uint8_t* __restrict leaving,
                  const uint8_t* __restrict entering, int n) {
  plain::ReplaceBytes(columns, leaving, entering, n);
}

// Four lanes of 32 bits; unsigned, so additions wrap rather than overflow
// (the sums themselves always fit). Four lanes shift within one register on
// every vector unit, where wider ones would cross register halves.
using Lanes = uint32_t __attribute__((vector_size(16)));

// The change from one window to the next (entering minus leaving column)
// summed along the row: within a group of four lanes the running sum takes
// two shifted additions, so only the carry from group to group is a chain,
// of one addition per group.
void SlideAcross(const int32_t* __restrict columns, int span, int n, int32_t* __restrict out) {
  uint32_t sum = 0;
  for (int k = 1; k < span; ++k) sum += uint32_t(columns[k]);
  const int32_t* entering = columns + span;
  const int32_t* leaving = columns;
  const Lanes zero = {};
  Lanes carry = zero + sum;
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Lanes in, off;
    std::memcpy(&in, entering + x, sizeof in);
    std::memcpy(&off, leaving + x, sizeof off);
    Lanes v = in - off;
    v += __builtin_shufflevector(v, zero, 4, 0, 1, 2);
    v += __builtin_shufflevector(v, zero, 4, 4, 0, 1);
    const Lanes sums = v + carry;
    std::memcpy(out + x, &sums, sizeof sums);
    carry += __builtin_shufflevector(v, v, 3, 3, 3, 3);
  }
  sum = carry[0];
  for (; x < n; ++x) {
    sum += uint32_t(entering[x]) - uint32_t(leaving[x]);
    out[x] = int32_t(sum);
  }
}

void NarrowMeans(const uint32_t* __restrict multipliers, int n, int32_t* __restrict sums) {
  plain::NarrowMeans(multipliers, n, sums);
}

void WideMeans(const uint32_t* __restrict multipliers, int shift, int n, int32_t* __restrict sums) {
  plain::WideMeans(multipliers, shift, n, sums);
}

constexpr WindowKernels kWindowKernels = {
    .widen = Widen,
    .running_totals = RunningTotals,
    .span_sums = SpanSums,
    .add_words = AddWords,
    .subtract_words = SubtractWords,
    .replace_words = ReplaceWords,
    .add_bytes = AddBytes,
    .subtract_bytes = SubtractBytes,
    .replace_bytes = ReplaceBytes,
    .slide_across = SlideAcross,
    .narrow_means = NarrowMeans,
    .wide_means = WideMeans,
};
