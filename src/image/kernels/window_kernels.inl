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
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (kVectorBytes >= 32) {
    // Sixteen lanes: the running total within each half as the eights', then
    // the lower half's total onto the upper half.
    __m256i carry16 = _mm256_setzero_si256();
    for (; i + 16 <= n; i += 16) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
      // Lane 7 of each half into every lane of that half.
      const __m256i half_totals =
          _mm256_unpackhi_epi64(_mm256_shufflehi_epi16(v, 0xFF), _mm256_shufflehi_epi16(v, 0xFF));
      v = _mm256_add_epi16(v, _mm256_permute2x128_si256(half_totals, half_totals, 0x08));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi16(v, carry16));
      // Both halves' totals: the whole group's, in every lane.
      carry16 = _mm256_add_epi16(
          carry16, _mm256_add_epi16(_mm256_permute2x128_si256(half_totals, half_totals, 0x00),
                                    _mm256_permute2x128_si256(half_totals, half_totals, 0x11)));
    }
    std::memcpy(&carry, &carry16, sizeof carry);
  }
#endif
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

// RunningTotals straight from the bytes, widened as they are loaded.
void RunningTotalsOfBytes(const uint8_t* __restrict values, int n, uint16_t* __restrict out) {
  using Bytes = uint8_t __attribute__((vector_size(8)));
  const Words zero = {};
  Words carry = zero;
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (kVectorBytes >= 32) {
    __m256i carry16 = _mm256_setzero_si256();
    for (; i + 16 <= n; i += 16) {
      __m256i v =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 4));
      v = _mm256_add_epi16(v, _mm256_slli_si256(v, 8));
      const __m256i half_totals =
          _mm256_unpackhi_epi64(_mm256_shufflehi_epi16(v, 0xFF), _mm256_shufflehi_epi16(v, 0xFF));
      v = _mm256_add_epi16(v, _mm256_permute2x128_si256(half_totals, half_totals, 0x08));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi16(v, carry16));
      carry16 = _mm256_add_epi16(
          carry16, _mm256_add_epi16(_mm256_permute2x128_si256(half_totals, half_totals, 0x00),
                                    _mm256_permute2x128_si256(half_totals, half_totals, 0x11)));
    }
    std::memcpy(&carry, &carry16, sizeof carry);
  }
#endif
  for (; i + 8 <= n; i += 8) {
    Bytes bytes;
    std::memcpy(&bytes, values + i, sizeof bytes);
    Words v = __builtin_convertvector(bytes, Words);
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

void NarrowMeans(const uint32_t* __restrict multipliers, int n, int32_t* __restrict sums) {
  plain::NarrowMeans(multipliers, n, sums);
}

// The 64-bit products of the even lanes and of the odd lanes apart, each
// shifted down and the odd ones back up into their lanes: two multiplies and
// no packing of 64-bit lanes per group. shift < 64.
void WideMeans(const uint32_t* __restrict multipliers, int shift, int n, int32_t* __restrict sums) {
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  const __m128i count = _mm_cvtsi32_si128(shift);
  if constexpr (kVectorBytes >= 64) {
    constexpr __mmask8 kAll = 0xFF;
    for (; i + 16 <= n; i += 16) {
      const __m512i s = _mm512_loadu_si512(sums + i);
      const __m512i m = _mm512_loadu_si512(multipliers + i);
      const __m512i even = _mm512_maskz_srl_epi64(kAll, _mm512_maskz_mul_epu32(kAll, s, m), count);
      const __m512i odd = _mm512_maskz_mul_epu32(kAll, _mm512_maskz_srli_epi64(kAll, s, 32),
                                                 _mm512_maskz_srli_epi64(kAll, m, 32));
      const __m512i high =
          _mm512_maskz_slli_epi64(kAll, _mm512_maskz_srl_epi64(kAll, odd, count), 32);
      _mm512_storeu_si512(sums + i, _mm512_mask_blend_epi32(__mmask16(0xAAAA), even, high));
    }
  }
  if constexpr (kVectorBytes >= 32) {
    for (; i + 8 <= n; i += 8) {
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
      const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multipliers + i));
      const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(s, m), count);
      const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), _mm256_srli_epi64(m, 32));
      const __m256i high = _mm256_slli_epi64(_mm256_srl_epi64(odd, count), 32);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i),
                          _mm256_blend_epi32(even, high, 0xAA));
    }
  }
#ifdef __SSE2__
  const __m128i low = _mm_set_epi32(0, -1, 0, -1);
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers + i));
    const __m128i even = _mm_and_si128(_mm_srl_epi64(_mm_mul_epu32(s, m), count), low);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(s, 32), _mm_srli_epi64(m, 32));
    const __m128i high = _mm_slli_epi64(_mm_srl_epi64(odd, count), 32);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), _mm_or_si128(even, high));
  }
#endif
#endif
  plain::WideMeans(multipliers + i, shift, n - i, sums + i);
}

void StoreMeans(uint8_t* __restrict out, const int32_t* __restrict means, int width) {
  plain::StoreMeans(out, means, width);
}

// Where 128-bit vectors have no 32-bit multiply (SSE2), in 16-bit lanes:
// with m = h 2^16 + l, bits 16 .. 31 of s m (mod 2^32) are the high half of
// s l plus the low half of s h (mod 2^16), and the byte stored is their top
// eight bits.
void StoreNarrowMeans(uint8_t* __restrict out, const uint16_t* __restrict sums,
                      const uint32_t* __restrict multipliers, int width) {
  int x = 0;
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
  if constexpr (kVectorBytes < 32) {
    // Eight multipliers' low or high halves, sign-extended first so that
    // the signed pack keeps them whole.
    const auto halves = [&](int i, __m128i& low, __m128i& high) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(multipliers + i + 4));
      low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                            _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
      high = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    };
    const auto means = [&](int i) {
      __m128i low, high;
      halves(i, low, high);
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
      return _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(s, low), _mm_mullo_epi16(s, high)), 8);
    };
    for (; x + 16 <= width; x += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       _mm_packus_epi16(means(x), means(x + 8)));
  }
#endif
  plain::StoreNarrowMeans(out + x, sums + x, multipliers + x, width - x);
}

// The difference window's kernels.

using TermRows = std::array<uint16_t*, kWindowTerms>;
using LeavingRows = std::array<const uint16_t*, kWindowTerms>;

// Sixteen pixels in 16-bit lanes: bytes widened, terms, column sums.
constexpr int kWords = 16;
using SignedWords = int16_t __attribute__((vector_size(2 * kWords)));
// Column sums wrap in 16 bits on the way: unsigned lanes.
using UnsignedWords = uint16_t __attribute__((vector_size(2 * kWords)));
using WordBytes = uint8_t __attribute__((vector_size(kWords)));

[[gnu::always_inline]] inline void LoadWords(SignedWords& v, const uint8_t* p) {
  WordBytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  v = WidenLanes<SignedWords>(bytes);
}
template <class Vector>
[[gnu::always_inline]] inline void LoadWords(Vector& v, const uint16_t* p) {
  std::memcpy(&v, p, sizeof v);
}
template <class Vector>
[[gnu::always_inline]] inline void StoreWords(uint16_t* p, const Vector& v) {
  std::memcpy(p, &v, sizeof v);
}

// |g - v| lane by lane: bytes differ by at most 255, the distances of
// signed 16-bit lanes.
[[gnu::always_inline]] inline SignedWords Distance(const SignedWords& g, const SignedWords& v) {
  const SignedWords d = g - v;
  return d < 0 ? -d : d;
}

// Sixteen pixels from index i of the four terms of a row (pixels i + 1 ..
// i + 16 of the image row): the terms into the ring row, onto the column
// sums, with the leaving row's taken off. Lanes below `from` are left out
// of the column sums (pixels a group before added already); their terms are
// written again, unchanged.
template <bool kLeaving>
[[gnu::always_inline]] inline void EnterGroup(const TermRows& terms, uint16_t* columns, int stride,
                                              const LeavingRows& leaving, const uint8_t* above,
                                              const uint8_t* row, const uint8_t* below, int i,
                                              int from) {
  SignedWords g, left, right, up_left, up, up_right, down_left, down, down_right;
  LoadWords(g, row + i + 1);
  LoadWords(left, row + i);
  LoadWords(right, row + i + 2);
  LoadWords(up_left, above + i);
  LoadWords(up, above + i + 1);
  LoadWords(up_right, above + i + 2);
  LoadWords(down_left, below + i);
  LoadWords(down, below + i + 1);
  LoadWords(down_right, below + i + 2);
  const SignedWords term[kWindowTerms] = {
      Distance(g, left) + Distance(g, right), Distance(g, up_left) + Distance(g, down_right),
      Distance(g, up) + Distance(g, down), Distance(g, up_right) + Distance(g, down_left)};
  const SignedWords lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const UnsignedWords fresh = UnsignedWords(lane >= SignedWords{} + int16_t(from));
#pragma GCC unroll 4
  for (int t = 0; t < kWindowTerms; ++t) {
    StoreWords(terms[t] + i + 1, term[t]);
    UnsignedWords change = UnsignedWords(term[t]);
    if constexpr (kLeaving) {
      UnsignedWords off;
      LoadWords(off, leaving[t] + i + 1);
      change -= off;
    }
    uint16_t* const sums_at = columns + t * stride + i + 1;
    UnsignedWords sums;
    LoadWords(sums, sums_at);
    sums += from == 0 ? change : change & fresh;
    StoreWords(sums_at, sums);
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
// EnterGroup where a register holds sixteen bytes but only eight words
// (SSE2, which has no absolute value of words): each distance of bytes is
// the larger of the two saturating differences (one or the other is zero),
// taken on the sixteen pixels at once, and only the distances are widened.
template <bool kLeaving>
[[gnu::always_inline]] inline void EnterGroupOfBytes(const TermRows& terms, uint16_t* columns,
                                                     int stride, const LeavingRows& leaving,
                                                     const uint8_t* above, const uint8_t* row,
                                                     const uint8_t* below, int i, int from) {
  const auto load = [](const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i g = load(row + i + 1);
  const auto distance = [&](const __m128i& v) {
    return _mm_or_si128(_mm_subs_epu8(g, v), _mm_subs_epu8(v, g));
  };
  const __m128i d[kWindowTerms][2] = {
      {distance(load(row + i)), distance(load(row + i + 2))},
      {distance(load(above + i)), distance(load(below + i + 2))},
      {distance(load(above + i + 1)), distance(load(below + i + 1))},
      {distance(load(above + i + 2)), distance(load(below + i))}};
  const __m128i zero = _mm_setzero_si128();
  const __m128i last_left_out = _mm_set1_epi16(int16_t(from - 1));
  const __m128i fresh[2] = {
      _mm_cmpgt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), last_left_out),
      _mm_cmpgt_epi16(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), last_left_out)};
#pragma GCC unroll 4
  for (int t = 0; t < kWindowTerms; ++t) {
    const __m128i term[2] = {
        _mm_add_epi16(_mm_unpacklo_epi8(d[t][0], zero), _mm_unpacklo_epi8(d[t][1], zero)),
        _mm_add_epi16(_mm_unpackhi_epi8(d[t][0], zero), _mm_unpackhi_epi8(d[t][1], zero))};
    uint16_t* const sums_at = columns + t * stride + i + 1;
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(terms[t] + i + 1 + 8 * h), term[h]);
      __m128i change = term[h];
      if constexpr (kLeaving) {
        change = _mm_sub_epi16(
            change, _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving[t] + i + 1 + 8 * h)));
      }
      if (from != 0) change = _mm_and_si128(change, fresh[h]);
      __m128i* const at = reinterpret_cast<__m128i*>(sums_at + 8 * h);
      _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), change));
    }
  }
}
#endif

// For i = 0 .. n-1: the term of g = centre[i] and its neighbours b =
// before[i], a = after[i] into terms[i], and added to columns[i], with
// leaving[i] taken off when a row leaves the window. Column sums wrap in
// their unsigned width on the way; the sums themselves fit.
template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterTermByPixel(uint16_t* __restrict terms,
                                                    Column* __restrict columns,
                                                    const uint16_t* __restrict leaving,
                                                    const uint8_t* __restrict centre,
                                                    const uint8_t* __restrict before,
                                                    const uint8_t* __restrict after, int n) {
  for (int i = 0; i < n; ++i) {
    const uint16_t term = plain::TermOf(centre[i], before[i], after[i]);
    terms[i] = term;
    columns[i] = Column(columns[i] + term - (kLeaving ? leaving[i] : 0));
  }
}

// The four terms of pixels 1 .. W-2 of `row` one term after another.
template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterRowByPixel(const TermRows& terms, Column* columns,
                                                   int stride, const LeavingRows& leaving,
                                                   const uint8_t* above, const uint8_t* row,
                                                   const uint8_t* below, int width) {
  const int n = width - 2;
  // Pixel x sits at index x - 1; its neighbours along each term are the
  // pixels x - 1 and x + 1 of the same or the adjacent rows.
  const uint8_t* const before[kWindowTerms] = {row, above, above + 1, above + 2};
  const uint8_t* const after[kWindowTerms] = {row + 2, below + 2, below + 1, below};
  for (int t = 0; t < kWindowTerms; ++t) {
    EnterTermByPixel<Column, kLeaving>(terms[t] + 1, columns + t * stride + 1,
                                       kLeaving ? leaving[t] + 1 : nullptr, row + 1, before[t],
                                       after[t], n);
  }
}

// As EnterRowByPixel; 16-bit column sums take rows of 16 pixels or more
// sixteen at a time, all four terms together, the last group moved back to
// end at the row's end and adding only its pixels not added yet, so that no
// pixel takes a scalar tail.
template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterRow(const TermRows& terms, Column* columns, int stride,
                                            const LeavingRows& leaving, const uint8_t* above,
                                            const uint8_t* row, const uint8_t* below, int width) {
  const int n = width - 2;
  if constexpr (std::is_same_v<Column, uint16_t>) {
    if (n >= kWords) {
      const auto group = [&](int at, int from) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
        if constexpr (kVectorBytes < sizeof(SignedWords)) {
          EnterGroupOfBytes<kLeaving>(terms, columns, stride, leaving, above, row, below, at, from);
          return;
        }
#endif
        EnterGroup<kLeaving>(terms, columns, stride, leaving, above, row, below, at, from);
      };
      int i = 0;
      for (; i + kWords <= n; i += kWords) group(i, 0);
      if (i < n) {
        const int last = n - kWords;
        group(last, i - last);
      }
      return;
    }
  }
  EnterRowByPixel<Column, kLeaving>(terms, columns, stride, leaving, above, row, below, width);
}

template <class Column, bool kLeaving>
[[gnu::always_inline]] inline void EnterTermsOf(uint16_t* const* term_rows, Column* columns,
                                                int stride, const uint16_t* const* leaving_rows,
                                                const uint8_t* above, const uint8_t* row,
                                                const uint8_t* below, int width) {
  // Local copies of the row pointers, which the stores cannot change.
  const TermRows terms = {term_rows[0], term_rows[1], term_rows[2], term_rows[3]};
  LeavingRows leaving{};
  if constexpr (kLeaving)
    leaving = {leaving_rows[0], leaving_rows[1], leaving_rows[2], leaving_rows[3]};
  EnterRow<Column, kLeaving>(terms, columns, stride, leaving, above, row, below, width);
}

void EnterTerms(uint16_t* const* terms, uint16_t* columns, int stride, const uint8_t* above,
                const uint8_t* row, const uint8_t* below, int width) {
  EnterTermsOf<uint16_t, false>(terms, columns, stride, nullptr, above, row, below, width);
}

void EnterTermsLeaving(uint16_t* const* terms, uint16_t* columns, int stride,
                       const uint16_t* const* leaving, const uint8_t* above, const uint8_t* row,
                       const uint8_t* below, int width) {
  EnterTermsOf<uint16_t, true>(terms, columns, stride, leaving, above, row, below, width);
}

void EnterTermsWide(uint16_t* const* terms, uint32_t* columns, int stride, const uint8_t* above,
                    const uint8_t* row, const uint8_t* below, int width) {
  EnterTermsOf<uint32_t, false>(terms, columns, stride, nullptr, above, row, below, width);
}

void EnterTermsLeavingWide(uint16_t* const* terms, uint32_t* columns, int stride,
                           const uint16_t* const* leaving, const uint8_t* above, const uint8_t* row,
                           const uint8_t* below, int width) {
  EnterTermsOf<uint32_t, true>(terms, columns, stride, leaving, above, row, below, width);
}

// Eight 32-bit lanes, unsigned so that the running sums wrap rather than
// overflow on the way (the window sums themselves fit).
using EightLanes = uint32_t __attribute__((vector_size(32)));
using Pairs = uint64_t __attribute__((vector_size(32)));
// Lanes 2, 3 of each half of four, and the upper half.
constexpr EightLanes kUpperPairs = {0, 0, ~0u, ~0u, 0, 0, ~0u, ~0u};
constexpr EightLanes kUpperHalf = {0, 0, 0, 0, ~0u, ~0u, ~0u, ~0u};
using Narrow8 = uint16_t __attribute__((vector_size(16)));

// 71 x sum / 100 of each lane, sums below kDiagonalSumLimit: the high halves
// of the 64-bit products with kDiagonalMultiplier, even and odd lanes apart.
// (The vector extensions take the multiply by 71 as shifts and adds, and the
// division as a multiply-high of its own.)
template <class V>
[[gnu::always_inline]] inline V DiagonalLanes(V sums) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (sizeof(V) == 64 && kVectorBytes >= 64) {
    __m512i s;
    std::memcpy(&s, &sums, sizeof s);
    const __m512i m = _mm512_set1_epi32(int32_t(kDiagonalMultiplier));
    // (The masked forms: the plain ones start from an undefined value,
    // which GCC takes for an uninitialized one.)
    constexpr __mmask8 kAll = 0xFF;
    const __m512i even =
        _mm512_maskz_srli_epi64(kAll, _mm512_maskz_mul_epu32(kAll, s, m), 32);
    const __m512i odd = _mm512_maskz_mul_epu32(kAll, _mm512_maskz_srli_epi64(kAll, s, 32), m);
    const __m512i r = _mm512_mask_blend_epi32(__mmask16(0xAAAA), even, odd);
    std::memcpy(&sums, &r, sizeof r);
    return sums;
  } else if constexpr (sizeof(V) == 32 && kVectorBytes >= 32) {
    __m256i s;
    std::memcpy(&s, &sums, sizeof s);
    const __m256i m = _mm256_set1_epi32(int32_t(kDiagonalMultiplier));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(s, m), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(s, 32), m);
    const __m256i r = _mm256_blend_epi32(even, odd, 0xAA);
    std::memcpy(&sums, &r, sizeof r);
    return sums;
#ifdef __SSE2__
  } else if constexpr (sizeof(V) == 16) {
    __m128i s;
    std::memcpy(&s, &sums, sizeof s);
    const __m128i m = _mm_set1_epi32(int32_t(kDiagonalMultiplier));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(s, m), 32);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(s, 32), m);
    const __m128i r =
        _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
    std::memcpy(&sums, &r, sizeof r);
    return sums;
#endif
  }
#endif
  return DivideLanes<100>(sums * 71u);
}

// Eight column sums from p into 32-bit lanes.
[[gnu::always_inline]] inline void LoadLanes(EightLanes& v, const uint32_t* p) {
  std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void LoadLanes(EightLanes& v, const int32_t* p) {
  std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void LoadLanes(EightLanes& v, const uint16_t* p) {
  Narrow8 narrow;
  std::memcpy(&narrow, p, sizeof narrow);
  v = WidenLanes<EightLanes>(narrow);
}

// out[t][x] = the sum of columns x - reach .. x + reach of plane t (planes
// stride apart), for kPlanes planes, with kEnergies the odd planes (the
// diagonal terms) taking 71 x sum / 100 as they are stored: in groups of
// eight lanes where a register holds them, else of four.
// The window left of column 0: columns -reach - 1 .. reach - 1, as they are
// (zeros left of the image's column 0, or the columns before a span that
// starts further on).
template <class Column>
[[gnu::always_inline]] inline uint32_t WindowBefore(const Column* plane, int reach) {
  uint32_t sum = 0;
  for (int x = -reach - 1; x < reach; ++x) sum += uint32_t(plane[x]);
  return sum;
}

template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideAcrossInFoursOf(const Column* columns, int stride,
                                                        int reach, int n, int32_t* const* planes);
template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideAcrossInEightsOf(const Column* columns, int stride,
                                                         int reach, int n, int32_t* const* planes);

template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideRestInEightsOf(const Column* columns, int stride,
                                                       int reach, int from, int n,
                                                       const std::array<uint32_t, kPlanes>& before,
                                                       const std::array<int32_t*, kPlanes>& out);

template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideAcrossOf(const Column* columns, int stride, int reach,
                                                 int n, int32_t* const* planes) {
  if constexpr (kVectorBytes < sizeof(EightLanes)) {
    SlideAcrossInFoursOf<kPlanes, kEnergies>(columns, stride, reach, n, planes);
  } else {
    SlideAcrossInEightsOf<kPlanes, kEnergies>(columns, stride, reach, n, planes);
  }
}

// Each sum is the previous one plus the column entering the window minus
// the one leaving it, summed along the row eight at a time, so that only the
// carry from one group of eight to the next is a chain; the planes side by
// side so that their chains overlap.
template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideAcrossInEightsOf(const Column* columns, int stride,
                                                         int reach, int n, int32_t* const* planes) {
  std::array<int32_t*, kPlanes> out;
  for (int t = 0; t < kPlanes; ++t) out[t] = planes[t];
  std::array<uint32_t, kPlanes> before;
  for (int t = 0; t < kPlanes; ++t) before[t] = WindowBefore(columns + t * stride, reach);
  SlideRestInEightsOf<kPlanes, kEnergies>(columns, stride, reach, 0, n, before, out);
}

// SlideAcrossInEightsOf from column `from` on, before[t] the window sum of
// plane t left of it.
template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideRestInEightsOf(const Column* columns, int stride,
                                                       int reach, int from, int n,
                                                       const std::array<uint32_t, kPlanes>& before,
                                                       const std::array<int32_t*, kPlanes>& out) {
  const EightLanes zero = {};
  std::array<EightLanes, kPlanes> carry;
  for (int t = 0; t < kPlanes; ++t) carry[t] = zero + before[t];
  constexpr int kLanes = 8;
  int x = from;
  for (; x + kLanes <= n; x += kLanes) {
#pragma GCC unroll 4
    for (int t = 0; t < kPlanes; ++t) {
      EightLanes in, off;
      LoadLanes(in, columns + t * stride + x + reach);
      LoadLanes(off, columns + t * stride + x - reach - 1);
      // The running sum of the eight steps, with as few lane moves as the
      // vector units allow (they have fewer ports for moves than for
      // adds): pairs by a shift of 64-bit lanes, fours by copying each
      // pair's sum within its half, and the two halves by one swap, which
      // also gives the sum of all eight for the carry.
      EightLanes steps = in - off;
      steps += EightLanes(NextLaneWithinPairs(Pairs(steps)));
      steps += __builtin_shufflevector(steps, steps, 1, 1, 1, 1, 5, 5, 5, 5) & kUpperPairs;
      const EightLanes quarter = __builtin_shufflevector(steps, steps, 3, 3, 3, 3, 7, 7, 7, 7);
      const EightLanes swapped =
          EightLanes(__builtin_shufflevector(Pairs(quarter), Pairs(quarter), 2, 3, 0, 1));
      steps += swapped & kUpperHalf;
      EightLanes sums = steps + carry[t];
      if (kEnergies && t % 2 == 1) sums = DiagonalLanes(sums);
      std::memcpy(out[t] + x, &sums, sizeof sums);
      carry[t] += quarter + swapped;
    }
  }
  for (int t = 0; t < kPlanes; ++t) {
    const Column* plane = columns + t * stride;
    uint32_t sum = carry[t][0];
    for (int i = x; i < n; ++i) {
      sum += uint32_t(plane[i + reach]) - uint32_t(plane[i - reach - 1]);
      out[t][i] = int32_t(kEnergies && t % 2 == 1 ? sum * 71u / 100u : sum);
    }
  }
}

// SlideAcrossOf in groups of four lanes, where a register holds four: each
// group's running sum takes two shifted additions within one register.
template <int kPlanes, bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideAcrossInFoursOf(const Column* columns, int stride,
                                                        int reach, int n, int32_t* const* planes) {
  using Four = uint32_t __attribute__((vector_size(16)));
  using FourColumns = typename VectorOf<Column, 4 * sizeof(Column)>::type;
  const Four zero = {};
  std::array<int32_t*, kPlanes> out;
  for (int t = 0; t < kPlanes; ++t) out[t] = planes[t];
  std::array<Four, kPlanes> carry;
  for (int t = 0; t < kPlanes; ++t) carry[t] = zero + WindowBefore(columns + t * stride, reach);
  const auto load = [](const Column* p) {
    FourColumns v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Four);
  };
  int x = 0;
  for (; x + 4 <= n; x += 4) {
#pragma GCC unroll 4
    for (int t = 0; t < kPlanes; ++t) {
      Four v = load(columns + t * stride + x + reach) - load(columns + t * stride + x - reach - 1);
      v += __builtin_shufflevector(v, zero, 4, 0, 1, 2);
      v += __builtin_shufflevector(v, zero, 4, 4, 0, 1);
      Four sums = v + carry[t];
      if (kEnergies && t % 2 == 1) sums = DiagonalLanes(sums);
      std::memcpy(out[t] + x, &sums, sizeof sums);
      carry[t] += __builtin_shufflevector(v, v, 3, 3, 3, 3);
    }
  }
  for (int t = 0; t < kPlanes; ++t) {
    const Column* plane = columns + t * stride;
    uint32_t sum = carry[t][0];
    for (int i = x; i < n; ++i) {
      sum += uint32_t(plane[i + reach]) - uint32_t(plane[i - reach - 1]);
      out[t][i] = int32_t(kEnergies && t % 2 == 1 ? sum * 71u / 100u : sum);
    }
  }
}

// The same running sum on one plane in groups of four lanes, which take two
// shifted additions and shift within one 128-bit register.
[[gnu::always_inline]] inline void SlideAcrossInFours(const int32_t* __restrict columns, int reach,
                                                      int n, int32_t* __restrict out) {
  using Lanes = uint32_t __attribute__((vector_size(16)));
  uint32_t sum = 0;
  for (int k = 0; k < reach; ++k) sum += uint32_t(columns[k]);
  const int32_t* entering = columns + reach;
  const int32_t* leaving = columns - reach - 1;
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

// The difference window's planes where a register holds sixteen 32-bit
// lanes: groups of sixteen, each group's running sum within each quarter
// as the eights' halves, then the sums of the quarters before each; the
// rest as SlideAcrossInEightsOf goes on from the carry (a group of eight,
// then one by one).
using SixteenLanes = uint32_t __attribute__((vector_size(64)));
using SixteenPairs = uint64_t __attribute__((vector_size(64)));
using Narrow16 = uint16_t __attribute__((vector_size(32)));

// Sixteen column sums from p into 32-bit lanes. (Templates, so that only a
// target with registers this wide compiles them.)
template <class V>
[[gnu::always_inline]] inline void LoadSixteen(V& v, const uint32_t* p) {
  std::memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void LoadSixteen(V& v, const uint16_t* p) {
  Narrow16 narrow;
  std::memcpy(&narrow, p, sizeof narrow);
  v = WidenLanes<V>(narrow);
}

template <int kPlanes, bool kEnergies, class Column, class V = SixteenLanes>
[[gnu::always_inline]] inline void SlideAcrossInSixteensOf(const Column* columns, int stride,
                                                           int reach, int n,
                                                           int32_t* const* planes) {
  using Pairs = SixteenPairs;
  const V zero = {};
  constexpr V kUpperPairs = {0, 0, ~0u, ~0u, 0, 0, ~0u, ~0u, 0, 0, ~0u, ~0u, 0, 0, ~0u, ~0u};
  std::array<int32_t*, kPlanes> out;
  for (int t = 0; t < kPlanes; ++t) out[t] = planes[t];
  std::array<V, kPlanes> carry;
  for (int t = 0; t < kPlanes; ++t) carry[t] = zero + WindowBefore(columns + t * stride, reach);
  constexpr int kLanes = 16;
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
#pragma GCC unroll 4
    for (int t = 0; t < kPlanes; ++t) {
      V in, off;
      LoadSixteen(in, columns + t * stride + x + reach);
      LoadSixteen(off, columns + t * stride + x - reach - 1);
      V steps = in - off;
      steps += V(NextLaneWithinPairs(Pairs(steps)));
      steps += __builtin_shufflevector(steps, steps, 1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13,
                                       13, 13) &
               kUpperPairs;
      // Each quarter's sum across it, the sums of the quarters one and two
      // before it, and their sum.
      const V quarters = __builtin_shufflevector(steps, steps, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11,
                                                 11, 15, 15, 15, 15);
      const V shifted = __builtin_shufflevector(quarters, zero, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5,
                                                6, 7, 8, 9, 10, 11);
      const V two = quarters + shifted;
      steps += shifted + __builtin_shufflevector(two, zero, 16, 16, 16, 16, 16, 16, 16, 16, 0, 1,
                                                 2, 3, 4, 5, 6, 7);
      V sums = steps + carry[t];
      if (kEnergies && t % 2 == 1) sums = DiagonalLanes(sums);
      std::memcpy(out[t] + x, &sums, sizeof sums);
      carry[t] += __builtin_shufflevector(steps, steps, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                          15, 15, 15, 15, 15);
    }
  }
  if (x == n) return;
  // The rest: the window sums left of column x, then the eights' steps.
  std::array<uint32_t, kPlanes> before;
  for (int t = 0; t < kPlanes; ++t) before[t] = carry[t][0];
  SlideRestInEightsOf<kPlanes, kEnergies>(columns, stride, reach, x, n, before, out);
}

// Eight lanes at a time pay where a vector holds eight 32-bit lanes (AVX2);
// on the baseline's 128-bit vectors the planes run in fours.
constexpr bool kEightLaneVectors = kVectorBytes >= sizeof(EightLanes);

void SlideAcross(const int32_t* columns, int reach, int n, int32_t* out) {
  if constexpr (kEightLaneVectors) {
    SlideAcrossOf<1, false>(columns, 0, reach, n, &out);
  } else {
    SlideAcrossInFours(columns, reach, n, out);
  }
}

// The difference window's four planes: in sixteens where a register holds
// them.
template <bool kEnergies, class Column>
[[gnu::always_inline]] inline void SlideTermPlanes(const Column* columns, int stride, int reach,
                                                   int n, int32_t* const* out) {
  if constexpr (kVectorBytes >= sizeof(SixteenLanes)) {
    SlideAcrossInSixteensOf<kWindowTerms, kEnergies>(columns, stride, reach, n, out);
  } else {
    SlideAcrossOf<kWindowTerms, kEnergies>(columns, stride, reach, n, out);
  }
}

void SlideTermsAcross(const uint16_t* columns, int stride, int reach, int n, int32_t* const* out) {
  SlideTermPlanes<false>(columns, stride, reach, n, out);
}

void SlideEnergiesAcross(const uint16_t* columns, int stride, int reach, int n,
                         int32_t* const* out) {
  SlideTermPlanes<true>(columns, stride, reach, n, out);
}

void SlideTermsAcrossWide(const uint32_t* columns, int stride, int reach, int n,
                          int32_t* const* out) {
  SlideTermPlanes<false>(columns, stride, reach, n, out);
}

void SlideEnergiesAcrossWide(const uint32_t* columns, int stride, int reach, int n,
                             int32_t* const* out) {
  SlideTermPlanes<true>(columns, stride, reach, n, out);
}

constexpr WindowKernels kWindowKernels = {
    .running_totals = RunningTotals,
    .running_totals_of_bytes = RunningTotalsOfBytes,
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
    .store_means = StoreMeans,
    .store_narrow_means = StoreNarrowMeans,
    .enter_terms = EnterTerms,
    .enter_terms_leaving = EnterTermsLeaving,
    .enter_terms_wide = EnterTermsWide,
    .enter_terms_leaving_wide = EnterTermsLeavingWide,
    .slide_terms_across = SlideTermsAcross,
    .slide_energies_across = SlideEnergiesAcross,
    .slide_terms_across_wide = SlideTermsAcrossWide,
    .slide_energies_across_wide = SlideEnergiesAcrossWide,
};
