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
// divisor x 2^(kBits + 1) <= 2^31; a zero divisor gives 2^kBits - 1 (as
// BoundedQuotient). Long division in one register: the remainder in the
// bits from kBits up and the quotient's bits entering at the bottom, so
// that each bit takes an add, a compare, an and-not and a subtract (the
// divisor never moves, and the quotient needs no register of its own).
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

// The estimator of DifferenceOrientation for energies below B, kLanes
// pixels at a time; with kCoherence also DirectionCoherence (255 where the largest
// energy is at most weak).
template <bool kCoherence>
[[gnu::always_inline]] inline void EstimateLanes(const Lanes& e0, const Lanes& e1, const Lanes& e2,
                                                 const Lanes& e3, int32_t weak, Lanes& codes,
                                                 Lanes& coherence) {
  // Intervals from their lower sampled code / 30 in the order 1, 2, 3, 0
  // (centres 45, 75, 105, 15); a later one wins only with a strictly smaller
  // pair sum.
  const Lanes first_pair = e0 + e1, third_pair = e2 + e3;
  Lanes low = Lanes{} + 1;
  Lanes best = e1 + e2;
  const auto consider = [&](int32_t next, const Lanes& pair) ZENTROVA_INLINE {
    const Lanes smaller = pair < best;
    low = smaller ? Lanes{} + next : low;
    best = smaller ? pair : best;
  };
  consider(2, third_pair);
  consider(3, e3 + e0);
  consider(0, first_pair);
  // The energies from sampled code 30 x low onwards.
  // (Asked as "bit clear", a single compare.)
  const Lanes by_two_not = (low & 2) == 0;
  const Lanes x0 = by_two_not ? e0 : e2;
  const Lanes x1 = by_two_not ? e1 : e3;
  const Lanes x2 = by_two_not ? e2 : e0;
  const Lanes x3 = by_two_not ? e3 : e1;
  const Lanes by_one_not = (low & 1) == 0;
  const Lanes a1 = by_one_not ? x0 : x1;
  const Lanes a2 = by_one_not ? x1 : x2;
  const Lanes a3 = by_one_not ? x2 : x3;
  const Lanes a4 = by_one_not ? x3 : x0;
  const Lanes larger_first = e0 > e1 ? e0 : e1;
  const Lanes larger_third = e2 > e3 ? e2 : e3;
  const Lanes largest = larger_first > larger_third ? larger_first : larger_third;
  // den <= 0. The interval has the smallest pair sum, so a1 <= a3 and
  // a2 <= a4; with n = 3 a3 + a2 - 3 a4 - a1,
  //   -den - n = 4 (largest - a3) + 2 (a4 - a2) >= 0,
  //   -den + n = 4 (largest - a4) + 2 (a3 - a1) >= 0,
  // so |15 n| <= 15 |den|: the quotient has at most four bits. Equal
  // energies (den 0) have n = 0.
  const Lanes den = first_pair + third_pair - (largest << 2);
  const Lanes numerator = (3 * (a3 - a4) + (a2 - a1)) * 15;
  const Lanes positive = numerator > 0;
  const Lanes magnitude = ShortQuotient<4>(positive ? numerator : -numerator, -den);
  const Lanes code = 30 * low + 15 + (positive ? -magnitude : magnitude);
  const Lanes undirected = den == 0;
  codes = undirected ? Lanes{} + 127 : code & ~(code == 120);
  if constexpr (kCoherence) {
    const Lanes second = a2 < a1;
    const Lanes lo = second ? a2 : a1;
    const Lanes hi = second ? a4 : a3;
    // hi >= lo, so M >= 0; lo' <= hi' makes the quotient 0..255.
    const Lanes m = Lanes(DivideLanes<30>(UnsignedLanes((15 - magnitude) * (hi - lo))));
    const Lanes lo_minus_m = lo - m;
    const Lanes lo_corrected = lo_minus_m & ~(lo_minus_m < 0);
    const Lanes hi_corrected = hi + m;
    const Lanes f = ShortQuotient<8>((lo_corrected << 8) - lo_corrected, hi_corrected);
    const Lanes none = undirected | (hi_corrected == 0) | (largest <= weak);
    coherence = none ? Lanes{} + 255 : f;
  }
}

// Runs group(e, results) over n pixels kLanes at a time, e the four energy
// planes, results the kOutputs result planes: whole groups, then the rest
// as a whole group ending at the row's end (its first pixels worked out
// again, to the same results), or in rows narrower than a group padded with
// zeros (the group's results there are dropped).
template <int kOutputs, class Group>
[[gnu::always_inline]] inline void ForEachGroup(const int32_t* p0, const int32_t* p1,
                                                const int32_t* p2, const int32_t* p3, int n,
                                                const std::array<int32_t*, kOutputs>& out,
                                                const Group& group) {
  const auto run = [&](const int32_t* q0, const int32_t* q1, const int32_t* q2, const int32_t* q3,
                       int32_t* const(&to)[kOutputs]) ZENTROVA_INLINE {
    Lanes e[kDifferenceTerms], results[kOutputs];
    LoadLanes(e[0], q0);
    LoadLanes(e[1], q1);
    LoadLanes(e[2], q2);
    LoadLanes(e[3], q3);
    group(e, results);
#pragma GCC unroll 2
    for (int o = 0; o < kOutputs; ++o) StoreLanes(to[o], results[o]);
  };
  int x = 0;
  for (; x + kLanes <= n; x += kLanes) {
    int32_t* to[kOutputs];
#pragma GCC unroll 2
    for (int o = 0; o < kOutputs; ++o) to[o] = out[o] + x;
    run(p0 + x, p1 + x, p2 + x, p3 + x, to);
  }
  if (x == n) return;
  if (n >= kLanes) {
    x = n - kLanes;
    int32_t* to[kOutputs];
#pragma GCC unroll 2
    for (int o = 0; o < kOutputs; ++o) to[o] = out[o] + x;
    run(p0 + x, p1 + x, p2 + x, p3 + x, to);
    return;
  }
  const size_t rest = sizeof(int32_t) * size_t(n - x);
  int32_t in[kDifferenceTerms][kLanes] = {};
  int32_t results[kOutputs][kLanes];
  const int32_t* const planes[kDifferenceTerms] = {p0, p1, p2, p3};
  for (int t = 0; t < kDifferenceTerms; ++t) std::memcpy(in[t], planes[t] + x, rest);
  int32_t* to[kOutputs];
  for (int o = 0; o < kOutputs; ++o) to[o] = results[o];
  run(in[0], in[1], in[2], in[3], to);
  for (int o = 0; o < kOutputs; ++o) std::memcpy(out[o] + x, results[o], rest);
}

void Codes(const int32_t* __restrict p0, const int32_t* __restrict p1, const int32_t* __restrict p2,
           const int32_t* __restrict p3, int n, int32_t* __restrict codes) {
  ForEachGroup<1>(p0, p1, p2, p3, n, {codes},
                  [](const Lanes(&e)[kDifferenceTerms], Lanes(&r)[1]) ZENTROVA_INLINE {
                    Lanes unused;
                    EstimateLanes<false>(e[0], e[1], e[2], e[3], 0, r[0], unused);
                  });
}

void CodesAndCoherence(const int32_t* __restrict p0, const int32_t* __restrict p1,
                       const int32_t* __restrict p2, const int32_t* __restrict p3, int n,
                       int32_t* __restrict codes, int32_t* __restrict coherence, int32_t weak) {
  ForEachGroup<2>(p0, p1, p2, p3, n, {codes, coherence},
                  [weak](const Lanes(&e)[kDifferenceTerms], Lanes(&r)[2]) ZENTROVA_INLINE {
                    EstimateLanes<true>(e[0], e[1], e[2], e[3], weak, r[0], r[1]);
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

void Anisotropy(const int32_t* __restrict p0, const int32_t* __restrict p1,
                const int32_t* __restrict p2, const int32_t* __restrict p3, int n,
                int32_t* __restrict anisotropy) {
  ForEachGroup<1>(p0, p1, p2, p3, n, {anisotropy},
                  [](const Lanes(&e)[kDifferenceTerms], Lanes(&r)[1]) ZENTROVA_INLINE {
                    Lanes mean, deviation;
                    SpreadOf(e, mean, deviation);
                    const Lanes t = (deviation >> 2) * 160;
                    // min(63, t / m) = min(t, 63 m) / m, a quotient of six bits.
                    const Lanes most = 63 * mean;
                    const Lanes capped = ShortQuotient<6>(t < most ? t : most, mean);
                    const Lanes none = mean == 0;
                    r[0] = none ? (t == 0 ? Lanes{} : Lanes{} + 63) : capped;
                  });
}

void Flatness(const int32_t* __restrict p0, const int32_t* __restrict p1,
              const int32_t* __restrict p2, const int32_t* __restrict p3, int n,
              int32_t* __restrict flat) {
  ForEachGroup<1>(p0, p1, p2, p3, n, {flat},
                  [](const Lanes(&e)[kDifferenceTerms], Lanes(&r)[1]) ZENTROVA_INLINE {
                    Lanes mean, deviation;
                    SpreadOf(e, mean, deviation);
                    // All ones where flat; MarkBytes takes any non-zero value.
                    r[0] = 25 * (deviation >> 2) < 3 * mean;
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
