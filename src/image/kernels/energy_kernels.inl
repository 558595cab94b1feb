// Every intermediate value below is bounded through energies below
// kNarrowRowEnergy = B = 2^21: pair sums < 2B, |den| <= 4B, |numerator x 15|
// <= 60B, hi' <= 1.5B, 255 x lo' < 2^29, and every divisor x 2^(bits + 1) of
// ShortQuotient stays at most 2^31.

// 71 x d / 100 of sums below B (no overflow in 32 bits).
void DiagonalEnergies(int32_t* __restrict values, int n) {
  for (int i = 0; i < n; ++i) values[i] = int32_t(uint32_t(values[i]) * 71u / 100u);
}

// Pixels side by side in 32-bit lanes, a register's worth (eight with AVX2,
// four on the baseline: GCC takes selections on vectors wider than a
// register one lane at a time). Comparisons give all-ones
// lanes, so the selections of the estimator are masks and blends. Vectors
// pass by value only into helpers that are always inlined into a row
// function, so the calling convention of vector arguments (which differs
// between the baseline and the AVX2 build of that function) never applies.
// For the lambdas handed to ForEachGroup, which must be inlined like the
// helpers.
#define ZENTROVA_INLINE __attribute__((always_inline))
constexpr int kLanes = int(kVectorBytes / sizeof(int32_t));
// Registers of four lanes (SSE2) have no blends: selections there take
// and, and-not and or, and the estimator picks forms with fewer of them.
constexpr bool kFourLanes = kLanes == 4;
using Lanes = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));
using UnsignedLanes = uint32_t __attribute__((vector_size(sizeof(Lanes))));

// A group's lanes from values (written through a reference, so that vector
// values never cross a call).
[[gnu::always_inline]] inline void LoadLanes(Lanes& v, const int32_t* values) {
  std::memcpy(&v, values, sizeof v);
}
[[gnu::always_inline]] inline void StoreLanes(int32_t* values, const Lanes& v) {
  std::memcpy(values, &v, sizeof v);
}

// dividend / divisor, truncated, for 0 <= dividend < 2^kBits x divisor with
// divisor x 2^(kBits + 1) <= 2^31; a zero divisor with a zero dividend
// gives 2^kBits - 1 (as BoundedQuotient). Long division in one register:
// the remainder in the bits from kBits up and the quotient's bits entering
// at the bottom, so that each bit takes an add, a compare, an and-not and a
// subtract (the divisor never moves, and the quotient needs no register of
// its own).
template <int kBits>
[[gnu::always_inline]] inline Lanes ShortQuotient(const Lanes& dividend, const Lanes& divisor) {
  const Lanes step = divisor << kBits;
  // Taking the step off also sets the quotient bit just shifted in.
  const Lanes take = step - 1;
  Lanes r = dividend;
#pragma GCC unroll 8
  for (int bit = 0; bit < kBits; ++bit) {
    r += r;
    const Lanes short_of = step > r;
    r -= take & ~short_of;
  }
  return r & ((1 << kBits) - 1);
}

// q x d / 30 of each lane, for q, d >= 0 with q x d < 2^28. Registers of
// four lanes have no 32-bit multiply (GCC builds one of two multiplies of
// even and odd lanes, and the division's multiply-high of two more): there
// the product and the multiply-high by ceil(2^36 / 30) (exact below 2^28)
// take the even lanes and the odd ones apart, in 64-bit halves.
[[gnu::always_inline]] inline Lanes ThirtiethsOfProduct(const Lanes& q, const Lanes& d) {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
  if constexpr (sizeof(Lanes) == 16) {
    __m128i qv, dv;
    std::memcpy(&qv, &q, sizeof qv);
    std::memcpy(&dv, &d, sizeof dv);
    const __m128i magic = _mm_set1_epi32(int32_t(2290649225u));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(_mm_mul_epu32(qv, dv), magic), 36);
    const __m128i odd_product = _mm_mul_epu32(_mm_srli_epi64(qv, 32), _mm_srli_epi64(dv, 32));
    // The odd quotients, >> 36 and back into the upper halves.
    const __m128i odd = _mm_and_si128(_mm_srli_epi64(_mm_mul_epu32(odd_product, magic), 4),
                                      _mm_set_epi32(-1, 0, -1, 0));
    const __m128i r = _mm_or_si128(even, odd);
    Lanes out;
    std::memcpy(&out, &r, sizeof out);
    return out;
  }
#endif
  return Lanes(DivideLanes<30>(UnsignedLanes(q * d)));
}

// f(0), f(1), .. f(K - 1), in that order: each step of the kernels below
// for K groups of lanes one after the other, so that the groups' chains of
// dependent steps run side by side.
template <int K, class F>
[[gnu::always_inline]] inline void Each(const F& f) {
  [&]<int... k>(std::integer_sequence<int, k...>) ZENTROVA_INLINE {
    (f(k), ...);
  }(std::make_integer_sequence<int, K>());
}

// ShortQuotient of K groups side by side.
template <int kBits, int K>
[[gnu::always_inline]] inline void ShortQuotients(Lanes (&r)[K], const Lanes (&divisor)[K]) {
  Lanes step[K], take[K];
  Each<K>([&](int k) ZENTROVA_INLINE { step[k] = divisor[k] << kBits; });
  Each<K>([&](int k) ZENTROVA_INLINE { take[k] = step[k] - 1; });
#pragma GCC unroll 8
  for (int bit = 0; bit < kBits; ++bit) {
    Each<K>([&](int k) ZENTROVA_INLINE { r[k] += r[k]; });
    Each<K>([&](int k) ZENTROVA_INLINE { r[k] -= take[k] & ~(step[k] > r[k]); });
  }
  Each<K>([&](int k) ZENTROVA_INLINE { r[k] &= (1 << kBits) - 1; });
}

// The estimator of DifferenceOrientation for energies below B, K groups of
// kLanes pixels at a time; with kCoherence also DirectionCoherence (255
// where the largest energy is at most weak).
template <bool kCoherence, int K>
[[gnu::always_inline]] inline void EstimateLanes(const Lanes (&e)[K][kDifferenceTerms],
                                                 int32_t weak, Lanes (&codes)[K],
                                                 Lanes (&coherence)[K]) {
  // Intervals from their lower sampled code / 30 in the order 1, 2, 3, 0
  // (centres 45, 75, 105, 15); a later one wins only with a strictly smaller
  // pair sum.
  Lanes first_pair[K], third_pair[K], low[K], best[K];
  Each<K>([&](int k) ZENTROVA_INLINE {
    first_pair[k] = e[k][0] + e[k][1];
    third_pair[k] = e[k][2] + e[k][3];
    best[k] = e[k][1] + e[k][2];
    low[k] = Lanes{} + 1;
  });
  const auto consider = [&](int32_t next, const auto& pair) ZENTROVA_INLINE {
    Each<K>([&](int k) ZENTROVA_INLINE {
      const Lanes p = pair(k);
      const Lanes smaller = p < best[k];
      low[k] = smaller ? Lanes{} + next : low[k];
      best[k] = smaller ? p : best[k];
    });
  };
  consider(2, [&](int k) ZENTROVA_INLINE { return third_pair[k]; });
  consider(3, [&](int k) ZENTROVA_INLINE { return e[k][3] + e[k][0]; });
  consider(0, [&](int k) ZENTROVA_INLINE { return first_pair[k]; });
  // The energies from sampled code 30 x low onwards.
  Lanes a1[K], a2[K], a3[K], a4[K], largest[K], den[K], numerator[K];
  if constexpr (kFourLanes) {
    Each<K>([&](int k) ZENTROVA_INLINE {
      // a1, a3 are energies low and low ^ 2, a2, a4 energies l and l ^ 2 with
      // l = (low + 1) mod 4: pairs (0, 2) and (1, 3), the one with bit 0 of
      // low for a1, a3, the other for a2, a4, each swapped by bit 1 of low
      // and of l. Selections of two values as x ^ ((x ^ y) & mask), which
      // share the masked difference.
      const Lanes odd = Lanes{} - (low[k] & 1);
      const Lanes by_two = Lanes{} - ((low[k] >> 1) & 1);
      const Lanes across0 = (e[k][0] ^ e[k][1]) & odd;
      const Lanes across2 = (e[k][2] ^ e[k][3]) & odd;
      const Lanes u0 = e[k][0] ^ across0, v0 = e[k][1] ^ across0;
      const Lanes u2 = e[k][2] ^ across2, v2 = e[k][3] ^ across2;
      const Lanes swap_u = (u0 ^ u2) & by_two;
      a1[k] = u0 ^ swap_u;
      a3[k] = u2 ^ swap_u;
      const Lanes swap_v = (v0 ^ v2) & (by_two ^ odd);
      a2[k] = v0 ^ swap_v;
      a4[k] = v2 ^ swap_v;
    });
  } else {
    Each<K>([&](int k) ZENTROVA_INLINE {
      // (Asked as "bit clear", a single compare.)
      const Lanes by_two_not = (low[k] & 2) == 0;
      const Lanes x0 = by_two_not ? e[k][0] : e[k][2];
      const Lanes x1 = by_two_not ? e[k][1] : e[k][3];
      const Lanes x2 = by_two_not ? e[k][2] : e[k][0];
      const Lanes x3 = by_two_not ? e[k][3] : e[k][1];
      const Lanes by_one_not = (low[k] & 1) == 0;
      a1[k] = by_one_not ? x0 : x1;
      a2[k] = by_one_not ? x1 : x2;
      a3[k] = by_one_not ? x2 : x3;
      a4[k] = by_one_not ? x3 : x0;
    });
  }
  // The interval has the smallest pair sum, so a1 <= a3 and a2 <= a4: the
  // largest energy is a3 or a4.
  Each<K>([&](int k) ZENTROVA_INLINE { largest[k] = a3[k] > a4[k] ? a3[k] : a4[k]; });
  // den <= 0. With n = 3 a3 + a2 - 3 a4 - a1,
  //   -den - n = 4 (largest - a3) + 2 (a4 - a2) >= 0,
  //   -den + n = 4 (largest - a4) + 2 (a3 - a1) >= 0,
  // so |15 n| <= 15 |den|: the quotient has at most four bits. Equal
  // energies (den 0) have n = 0.
  Each<K>([&](int k) ZENTROVA_INLINE {
    den[k] = first_pair[k] + third_pair[k] - (largest[k] << 2);
    numerator[k] = (3 * (a3[k] - a4[k]) + (a2[k] - a1[k])) * 15;
  });
  Lanes magnitude[K], divisor[K];
  // With no blends, |n| and the quotient's sign from the sign of n:
  // (v ^ s) - s is v, or -v where s is all ones.
  Lanes sign[K];
  Each<K>([&](int k) ZENTROVA_INLINE {
    if constexpr (kFourLanes) {
      sign[k] = numerator[k] >> 31;
      magnitude[k] = (numerator[k] ^ sign[k]) - sign[k];
    } else {
      magnitude[k] = numerator[k] > 0 ? numerator[k] : -numerator[k];
    }
    divisor[k] = -den[k];
  });
  ShortQuotients<4>(magnitude, divisor);
  Each<K>([&](int k) ZENTROVA_INLINE {
    // A zero n has a zero quotient, whichever sign it takes.
    Lanes code;
    if constexpr (kFourLanes) {
      code = 30 * low[k] + 15 - ((magnitude[k] ^ sign[k]) - sign[k]);
    } else {
      code = 30 * low[k] + 15 + (numerator[k] > 0 ? -magnitude[k] : magnitude[k]);
    }
    codes[k] = den[k] == 0 ? Lanes{} + 127 : code & ~(code == 120);
  });
  if constexpr (kCoherence) {
    Lanes lo_corrected[K], hi_corrected[K];
    Each<K>([&](int k) ZENTROVA_INLINE {
      const Lanes second = a2[k] < a1[k];
      const Lanes lo = second ? a2[k] : a1[k];
      const Lanes hi = second ? a4[k] : a3[k];
      // hi >= lo, so M >= 0; lo' <= hi' makes the quotient 0..255. The
      // product is below 15 B < 2^25.
      const Lanes m = ThirtiethsOfProduct(15 - magnitude[k], hi - lo);
      const Lanes lo_minus_m = lo - m;
      lo_corrected[k] = lo_minus_m & ~(lo_minus_m < 0);
      hi_corrected[k] = hi + m;
    });
    Lanes f[K];
    Each<K>([&](int k) ZENTROVA_INLINE { f[k] = (lo_corrected[k] << 8) - lo_corrected[k]; });
    ShortQuotients<8>(f, hi_corrected);
    Each<K>([&](int k) ZENTROVA_INLINE {
      const Lanes none = (den[k] == 0) | (hi_corrected[k] == 0) | (largest[k] <= weak);
      coherence[k] = none ? Lanes{} + 255 : f[k];
    });
  }
}

// How many groups the row kernels take side by side: the chains of one
// group's steps are long, and one group at a time leaves the vector units
// waiting. Four with AVX2 and AVX-512, three on the 64-bit baseline, two
// in the 32-bit build with its eight vector registers (each measured best;
// more run out of registers).
constexpr int kSideBySide = kVectorBytes >= 32 ? 4 : sizeof(void*) >= 8 ? 3 : 2;

// Runs group(e, results) over n pixels, e the four energy planes of K
// groups of kLanes pixels, results the kOutputs result planes of each:
// kSideBySide groups at a time, then single ones, then the rest as a whole
// group ending at the row's end (its first pixels worked out again, to the
// same results), or in rows narrower than a group padded with zeros (the
// group's results there are dropped). group is a template taking K.
template <int kOutputs, class Group>
[[gnu::always_inline]] inline void ForEachGroup(const int32_t* p0, const int32_t* p1,
                                                const int32_t* p2, const int32_t* p3, int n,
                                                const std::array<int32_t*, kOutputs>& out,
                                                const Group& group) {
  const int32_t* const planes[kDifferenceTerms] = {p0, p1, p2, p3};
  // K groups from x on, from planes `from` into planes `to`.
  const auto run = [&]<int K>(std::integral_constant<int, K>, const int32_t* const(&from)[4],
                              int32_t* const(&to)[kOutputs], int x) ZENTROVA_INLINE {
    Lanes e[K][kDifferenceTerms], results[K][kOutputs];
    Each<K>([&](int k) ZENTROVA_INLINE {
#pragma GCC unroll 4
      for (int t = 0; t < kDifferenceTerms; ++t) LoadLanes(e[k][t], from[t] + x + k * kLanes);
    });
    group(e, results);
    Each<K>([&](int k) ZENTROVA_INLINE {
#pragma GCC unroll 2
      for (int o = 0; o < kOutputs; ++o) StoreLanes(to[o] + x + k * kLanes, results[k][o]);
    });
  };
  int32_t* to[kOutputs];
  for (int o = 0; o < kOutputs; ++o) to[o] = out[o];
  int x = 0;
  for (; x + kSideBySide * kLanes <= n; x += kSideBySide * kLanes)
    run(std::integral_constant<int, kSideBySide>{}, planes, to, x);
  for (; x + kLanes <= n; x += kLanes) run(std::integral_constant<int, 1>{}, planes, to, x);
  if (x == n) return;
  if (n >= kLanes) {
    run(std::integral_constant<int, 1>{}, planes, to, n - kLanes);
    return;
  }
  const size_t rest = sizeof(int32_t) * size_t(n - x);
  int32_t in[kDifferenceTerms][kLanes] = {};
  int32_t results[kOutputs][kLanes];
  for (int t = 0; t < kDifferenceTerms; ++t) std::memcpy(in[t], planes[t] + x, rest);
  const int32_t* const from[kDifferenceTerms] = {in[0], in[1], in[2], in[3]};
  int32_t* into[kOutputs];
  for (int o = 0; o < kOutputs; ++o) into[o] = results[o];
  run(std::integral_constant<int, 1>{}, from, into, 0);
  for (int o = 0; o < kOutputs; ++o) std::memcpy(out[o] + x, results[o], rest);
}

void Codes(const int32_t* __restrict p0, const int32_t* __restrict p1, const int32_t* __restrict p2,
           const int32_t* __restrict p3, int n, int32_t* __restrict codes) {
  ForEachGroup<1>(p0, p1, p2, p3, n, {codes},
                  []<int K>(const Lanes(&e)[K][kDifferenceTerms], Lanes(&r)[K][1])
                      ZENTROVA_INLINE {
                        Lanes codes[K], unused[K];
                        EstimateLanes<false>(e, 0, codes, unused);
                        Each<K>([&](int k) ZENTROVA_INLINE { r[k][0] = codes[k]; });
                      });
}

void CodesAndCoherence(const int32_t* __restrict p0, const int32_t* __restrict p1,
                       const int32_t* __restrict p2, const int32_t* __restrict p3, int n,
                       int32_t* __restrict codes, int32_t* __restrict coherence, int32_t weak) {
  ForEachGroup<2>(p0, p1, p2, p3, n, {codes, coherence},
                  [weak]<int K>(const Lanes(&e)[K][kDifferenceTerms], Lanes(&r)[K][2])
                      ZENTROVA_INLINE {
                        Lanes codes[K], coherence[K];
                        EstimateLanes<true>(e, weak, codes, coherence);
                        Each<K>([&](int k) ZENTROVA_INLINE {
                          r[k][0] = codes[k];
                          r[k][1] = coherence[k];
                        });
                      });
}

// Byte results are worked out in 32-bit lanes and packed afterwards: a loop
// that stored bytes directly would take 32 pixels per step and run out of
// vector registers.
void PackBytes(uint8_t* __restrict out, const int32_t* __restrict values, int n) {
  plain::PackBytes(out, values, n);
}

// The mean of the four energies (below B) and the sum of their distances
// from it, as SpreadOfEnergies.
[[gnu::always_inline]] inline void SpreadOf(const Lanes (&e)[kDifferenceTerms], Lanes& mean,
                                            Lanes& deviation) {
  // Energies are not negative: the truncating divisions by 4 are shifts.
  mean = (e[0] + e[1] + e[2] + e[3]) >> 2;
  deviation = Lanes{};
  for (int t = 0; t < kDifferenceTerms; ++t) {
    const Lanes d = mean - e[t];
    deviation += d < 0 ? -d : d;
  }
}

// Anisotropy's result for each lane.
[[gnu::always_inline]] inline Lanes AnisotropyOf(const Lanes (&e)[kDifferenceTerms]) {
  Lanes mean, deviation;
  SpreadOf(e, mean, deviation);
  const Lanes t = (deviation >> 2) * 160;
  // min(63, t / m) = min(t, 63 m) / m, a quotient of six bits.
  const Lanes most = 63 * mean;
  const Lanes capped = ShortQuotient<6>(t < most ? t : most, mean);
  const Lanes none = mean == 0;
  return none ? (t == 0 ? Lanes{} : Lanes{} + 63) : capped;
}

void Anisotropy(const int32_t* __restrict p0, const int32_t* __restrict p1,
                const int32_t* __restrict p2, const int32_t* __restrict p3, int n,
                int32_t* __restrict anisotropy) {
  ForEachGroup<1>(p0, p1, p2, p3, n, {anisotropy},
                  []<int K>(const Lanes(&e)[K][kDifferenceTerms], Lanes(&r)[K][1])
                      ZENTROVA_INLINE {
                        Each<K>([&](int k) ZENTROVA_INLINE { r[k][0] = AnisotropyOf(e[k]); });
                      });
}

void Flatness(const int32_t* __restrict p0, const int32_t* __restrict p1,
              const int32_t* __restrict p2, const int32_t* __restrict p3, int n,
              int32_t* __restrict flat) {
  ForEachGroup<1>(p0, p1, p2, p3, n, {flat},
                  []<int K>(const Lanes(&e)[K][kDifferenceTerms], Lanes(&r)[K][1])
                      ZENTROVA_INLINE {
                        Each<K>([&](int k) ZENTROVA_INLINE {
                          Lanes mean, deviation;
                          SpreadOf(e[k], mean, deviation);
                          // All ones where flat; MarkBytes takes any non-zero value.
                          r[k][0] = 25 * (deviation >> 2) < 3 * mean;
                        });
                      });
}

void MarkBytes(uint8_t* __restrict out, const int32_t* __restrict flags, int n) {
  plain::MarkBytes(out, flags, n);
}

#undef ZENTROVA_INLINE

constexpr EnergyKernels kEnergyKernels = {
    .diagonal_energies = DiagonalEnergies,
    .codes = Codes,
    .codes_and_coherence = CodesAndCoherence,
    .anisotropy = Anisotropy,
    .flatness = Flatness,
    .pack_bytes = PackBytes,
    .mark_bytes = MarkBytes,
};
