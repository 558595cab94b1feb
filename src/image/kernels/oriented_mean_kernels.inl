using namespace oriented_mean_tables;
constexpr int kRingPitch = kOrientedMeanPitch;

// A row is computed in groups of kGroup neighbouring pixels, a register of
// 16-bit cells per group: with the kernels of the one window of codes that
// holds every code of the group, or else one window at a time, each pixel
// taking its sums from the one that holds its code. The sums of the group
// are then divided once.
//
// Each kernel cell's value and its mirror's are added in 16 bits; the sums
// of two cells are interleaved, so that one multiply-add of 16-bit pairs
// gives each pixel both cells' weighted values in a 32-bit lane. A group's
// 32-bit sums take two registers: interleaving works within each 128-bit
// block, so the first ("low") register holds pixels 0 .. 3 of each block of
// eight, the second ("high") pixels 4 .. 7, and packing the two back into
// 16-bit lanes, block by block, restores the pixels' order.
//
// Groups hold at most 16 pixels, on the AVX-512 table too: groups of 32
// more often hold codes of several windows, which costs more than the wider
// registers gain.
constexpr size_t kGroupBytes = std::min<size_t>(kVectorBytes, 32);
constexpr int kGroup = int(kGroupBytes / sizeof(uint16_t));
static_assert(kGroup == 8 || kGroup == 16);
static_assert(kGroup <= kOrientedMeanGroup);
constexpr int kHalf = kGroup / 2;
// The helpers taking and returning these vectors are always inlined into
// the row function, so the calling convention of vector arguments (which
// differs between the baseline and the AVX2 build of that function) never
// applies.
using Cells = VectorOf<uint16_t, kGroupBytes>::type;
using Codes = VectorOf<int16_t, kGroupBytes>::type;
using Lanes = VectorOf<uint32_t, kGroupBytes>::type;
using SignedLanes = VectorOf<int32_t, kGroupBytes>::type;
using Bytes = VectorOf<uint8_t, size_t(kGroup)>::type;

// The 32-bit lanes of a group's pixels: the low and the high register.
struct Sums {
  Lanes low;
  Lanes high;
  Sums& operator+=(const Sums& other) {
    low += other.low;
    high += other.high;
    return *this;
  }
};

[[gnu::always_inline]] inline Cells Load(const uint16_t* cells) {
  Cells lanes;
  std::memcpy(&lanes, cells, sizeof(lanes));
  return lanes;
}

[[gnu::always_inline]] inline Bytes LoadBytes(const uint8_t* bytes) {
  Bytes lanes;
  std::memcpy(&lanes, bytes, sizeof(lanes));
  return lanes;
}

// A group of eight bytes stays in a vector register on SSE2: as a vector
// of eight bytes GCC would keep it in general registers on 32-bit x86,
// taking it apart byte by byte.
#if defined(__SSE2__)
constexpr bool kLowHalfBytes = kGroup == 8;
#else
constexpr bool kLowHalfBytes = false;
#endif

[[gnu::always_inline]] inline Codes LoadCodes(const uint8_t* codes) {
#if defined(__SSE2__)
  if constexpr (kLowHalfBytes) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes));
    const __m128i wide = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    Codes lanes;
    std::memcpy(&lanes, &wide, sizeof(wide));
    return lanes;
  }
#endif
  return __builtin_convertvector(LoadBytes(codes), Codes);
}


template <class V>
[[gnu::always_inline]] inline V Select(V mask, V a, V b) {
  return (a & mask) | (b & ~mask);
}

// Whether any lane of a mask (each lane 0 or all ones) is set: the bytes'
// top bits at once on x86.
template <class V>
[[gnu::always_inline]] inline bool AnyLane(V v) {
#if defined(__SSE2__) && ZENTROVA_KERNEL_VECTOR_BYTES >= 32
  if constexpr (sizeof(V) == 32) return _mm256_movemask_epi8(__m256i(v)) != 0;
#endif
#if defined(__SSE2__)
  if constexpr (sizeof(V) == 16) return _mm_movemask_epi8(__m128i(v)) != 0;
#endif
  uint64_t words[sizeof(V) / sizeof(uint64_t)];
  std::memcpy(words, &v, sizeof(words));
  uint64_t any = 0;
  for (const uint64_t word : words) any |= word;
  return any != 0;
}

// Whether a group holds a pixel to compute (one not marked kKeepPixel).
[[gnu::always_inline]] inline bool AnyToCompute(const uint8_t* codes) {
#if defined(__SSE2__)
  if constexpr (kLowHalfBytes) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes));
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1))) & 0xFF) != 0xFF;
  }
#endif
  return AnyLane(Bytes(LoadBytes(codes) != kKeepPixel));
}

// Where lane `element` of the low (or high) interleaving of a and b comes
// from: a's lanes 0 .. kGroup - 1, b's kGroup on.
constexpr int InterleavedSource(int element, bool high) {
  const int pixel = element / 8 * 8 + (high ? 4 : 0) + element % 8 / 2;
  return element % 2 == 0 ? pixel : kGroup + pixel;
}

template <bool kHigh, class V, size_t... I>
[[gnu::always_inline]] inline V Interleaved(V a, V b, std::index_sequence<I...>) {
  return __builtin_shufflevector(a, b, InterleavedSource(int(I), kHigh)...);
}

// Pixel i's lanes of a and b side by side, as the 16-bit halves of its
// 32-bit lane (a's in the lower-addressed half).
[[gnu::always_inline]] inline Sums Interleave(Cells a, Cells b) {
  constexpr auto kLanes = std::make_index_sequence<size_t(kGroup)>();
  Sums pairs;
  const Cells low = Interleaved<false>(a, b, kLanes);
  const Cells high = Interleaved<true>(a, b, kLanes);
  std::memcpy(&pairs.low, &low, sizeof(low));
  std::memcpy(&pairs.high, &high, sizeof(high));
  return pairs;
}

// Each 16-bit lane of v zero-extended to its pixel's 32-bit lane.
[[gnu::always_inline]] inline Sums Widen(Cells v) {
  if constexpr (std::endian::native == std::endian::little) {
    return Interleave(v, Cells{});
  } else {
    return Interleave(Cells{}, v);
  }
}

// Each 16-bit mask lane (0 or all ones) spread over its pixel's 32-bit lane.
[[gnu::always_inline]] inline Sums WidenMask(Codes mask) {
  const Cells bits = Cells(mask);
  return Interleave(bits, bits);
}

// Per 32-bit lane, the products of its two 16-bit halves in `pairs` and in
// `weights` (signed, each product and their sum within 32 bits), added.
// (A template, so that only the branch of the target's width is compiled.)
template <class V>
[[gnu::always_inline]] inline V MultiplyAdd(V pairs, V weights) {
#if defined(__SSE2__) && ZENTROVA_KERNEL_VECTOR_BYTES >= 32
  if constexpr (sizeof(V) == 32) return V(_mm256_madd_epi16(__m256i(pairs), __m256i(weights)));
#endif
#if defined(__SSE2__) && ZENTROVA_KERNEL_VECTOR_BYTES >= 16
  if constexpr (sizeof(V) == 16) return V(_mm_madd_epi16(__m128i(pairs), __m128i(weights)));
#endif
  using Halves = typename VectorOf<int16_t, sizeof(V)>::type;
  Halves a;
  Halves b;
  std::memcpy(&a, &pairs, sizeof(a));
  std::memcpy(&b, &weights, sizeof(b));
  V sums;
  for (int i = 0; i < kHalf; ++i)
    sums[i] = uint32_t(int32_t(a[2 * i]) * b[2 * i] + int32_t(a[2 * i + 1]) * b[2 * i + 1]);
  return sums;
}

[[gnu::always_inline]] inline Sums MultiplyAdd(const Sums& pairs, const Sums& weights) {
  return {MultiplyAdd(pairs.low, weights.low), MultiplyAdd(pairs.high, weights.high)};
}

// The window index of each pixel's code, in its pixel's 32-bit lane.
struct Index {
  Lanes low;
  Lanes high;
};

[[gnu::always_inline]] inline Index IndexLanes(Codes index) {
  const Sums wide = Widen(Cells(index));
  return {wide.low, wide.high};
}

// Lane i of `table` for every lane i of `index` (taken modulo the window):
// one shuffle where a register holds the window (GCC), else a load a lane.
template <class V>
[[gnu::always_inline]] inline V Permute(const std::array<uint32_t, kWindowCodes>& table, V index) {
  constexpr size_t kLanes = sizeof(V) / sizeof(uint32_t);
#if !defined(__clang__)
  if constexpr (kLanes == kWindowCodes) {
    V lanes;
    std::memcpy(&lanes, table.data(), sizeof(lanes));
    return __builtin_shuffle(lanes, index);
  }
#endif
  V permuted;
  for (size_t i = 0; i < kLanes; ++i) permuted[i] = table[index[i] % kWindowCodes];
  return permuted;
}

[[gnu::always_inline]] inline Sums Weights(const PairedWindow& k, int pair, const Index& index) {
  return {Permute(k.weight[size_t(pair)], index.low), Permute(k.weight[size_t(pair)], index.high)};
}

// A pair of slots' cell sums: the centre alone for slot 0, else each cell
// with its mirror.
[[gnu::always_inline]] inline Sums PairCells(const PairedWindow& k, int pair,
                                             const uint16_t* cells) {
  const size_t first = size_t(2 * pair);
  const size_t second = first + 1;
  const Cells a =
      pair == 0 ? Load(cells) : Load(cells + k.offset[first]) + Load(cells + k.mirror[first]);
  return Interleave(a, Load(cells + k.offset[second]) + Load(cells + k.mirror[second]));
}

// Whether a group's weights are permuted from a window's row of weights by
// each lane's index (one shuffle per register), or else gathered by
// transposing the rows of the lanes' codes, four pairs at a time.
#if defined(__clang__)
constexpr bool kPermuteWeights = false;
#else
constexpr bool kPermuteWeights = kHalf >= kWindowCodes;
#endif

// The lanes of four rows turned into four registers: register j holds lane
// j of every row.
template <class V>
[[gnu::always_inline]] inline void Transpose(V (&w)[4]) {
  const V t0 = __builtin_shufflevector(w[0], w[1], 0, 4, 1, 5);
  const V t1 = __builtin_shufflevector(w[0], w[1], 2, 6, 3, 7);
  const V t2 = __builtin_shufflevector(w[2], w[3], 0, 4, 1, 5);
  const V t3 = __builtin_shufflevector(w[2], w[3], 2, 6, 3, 7);
  w[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  w[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  w[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  w[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The fewest pairs of slots of any window, narrow or not.
constexpr int FewestPairs() {
  int fewest = kMaxWindowPairs;
  for (const PairedWindow& k : kPairedWindows) fewest = std::min({fewest, k.pairs, k.narrow_pairs});
  return fewest;
}
constexpr int kFewestPairs = FewestPairs();

// Calls body(pair, weights) for pairs 0 .. pairs - 1 of the window, with
// each lane's weights of that pair under the kernel of code first + index.
template <class Body>
[[gnu::always_inline]] inline void ForEachPair(const PairedWindow& k, int pairs, const Index& index,
                                               Body body) {
  if constexpr (kPermuteWeights || kHalf != 4) {
    // The centre's pair apart, so that the loop's pairs all have two cells.
    body(0, Weights(k, 0, index));
    for (int pair = 1; pair < pairs; ++pair) body(pair, Weights(k, pair, index));
  } else {
    const PairsByCode& rows = kPairsByCode[size_t(k.first)];
    const uint32_t* low[4];
    const uint32_t* high[4];
    for (int i = 0; i < 4; ++i) {
      low[i] = rows[index.low[i] % kWindowCodes].data();
      high[i] = rows[index.high[i] % kWindowCodes].data();
    }
    // Pairs pair .. pair + count - 1.
    const auto block = [&](int pair, int count) __attribute__((always_inline)) {
      Lanes w_low[4];
      Lanes w_high[4];
      for (int i = 0; i < 4; ++i) {
        std::memcpy(&w_low[i], low[i] + pair, sizeof(Lanes));
        std::memcpy(&w_high[i], high[i] + pair, sizeof(Lanes));
      }
      Transpose(w_low);
      Transpose(w_high);
      for (int j = 0; j < count; ++j) body(pair + j, Sums{w_low[j], w_high[j]});
    };
    // The first four apart (every window has as many, narrow or not), so
    // that the centre's pair is known where its cells are loaded.
    static_assert(kFewestPairs >= 4);
    block(0, 4);
    for (int pair = 4; pair < pairs; pair += 4) block(pair, std::min(4, pairs - pair));
  }
}

// The weighted sums of the group's pixels under the kernels of the window,
// each lane under the kernel of code first + index (index taken modulo the
// window), on the scale of kKernelWeightSum, over the window's first `pairs`
// pairs of slots (all of them, or the narrow ones when every index is below
// kNarrowCodes): at most kKernelWeightSum x 255 < 2^25 per lane.
[[gnu::always_inline]] inline Sums WindowSums(const PairedWindow& k, int pairs, const Index& index,
                                              const uint16_t* cells) {
  Sums sum{};
  ForEachPair(
      k, pairs, index, [&](int pair, const Sums& weights) __attribute__((always_inline)) {
        sum += MultiplyAdd(PairCells(k, pair, cells), weights);
      });
  return sum;
}

// The sums of a group whose kernels may be cut at the border: weighted cell
// values, on the scale of the kernel weights, and the weight total of each
// pixel.
struct GroupSums {
  Sums sum;
  Sums total;
};

// WindowSums with the weight totals: the same kernels applied to the mask.
[[gnu::always_inline]] inline GroupSums ClippedWindowSums(const PairedWindow& k, int pairs,
                                                          const Index& index, const uint16_t* cells,
                                                          const uint16_t* inside) {
  GroupSums sums{};
  ForEachPair(
      k, pairs, index, [&](int pair, const Sums& weights) __attribute__((always_inline)) {
        sums.sum += MultiplyAdd(PairCells(k, pair, cells), weights);
        sums.total += MultiplyAdd(PairCells(k, pair, inside), weights);
      });
  return sums;
}

// The sum of the 3 x 3 neighbourhood, at most 9 x 255.
[[gnu::always_inline]] inline Cells NeighbourhoodSums(const uint16_t* cells) {
  Cells sum =
      Load(cells - kRingPitch - 1) + Load(cells - kRingPitch) + Load(cells - kRingPitch + 1);
  sum += Load(cells - 1) + Load(cells) + Load(cells + 1);
  sum += Load(cells + kRingPitch - 1) + Load(cells + kRingPitch) + Load(cells + kRingPitch + 1);
  return sum;
}

// Lane i ^ kDistance for every lane i.
template <int kDistance, class V, size_t... I>
[[gnu::always_inline]] inline V Exchanged(V v, std::index_sequence<I...>) {
  return __builtin_shufflevector(v, v, int(I ^ kDistance)...);
}

// The smallest lane: each lane the smaller of itself and its partner, at
// half the group apart, then a quarter, ...
template <int kDistance = kGroup / 2, class V>
[[gnu::always_inline]] inline int SmallestLane(V v) {
  const V partner = Exchanged<kDistance>(v, std::make_index_sequence<size_t(kGroup)>());
  v = v < partner ? v : partner;
  if constexpr (kDistance > 1) {
    return SmallestLane<kDistance / 2>(v);
  } else {
    return v[0];
  }
}

// The smallest lane of v as unsigned 16-bit values: where SSE4.1 is at hand
// (the AVX2 and AVX-512 tables), by its search for the smallest of eight,
// else by halving the lanes in question.
template <class V>
[[gnu::always_inline]] inline int SmallestOf(V v) {
#if defined(__SSE2__) && ZENTROVA_KERNEL_VECTOR_BYTES >= 32
  if constexpr (sizeof(V) == 32) {
    const __m256i all = __m256i(v);
    const __m128i halves =
        _mm_min_epu16(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    return _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFFFF;
  }
#endif
  // Signed lanes compare in one step on every target: offset by 2^15.
  constexpr int16_t kBias = INT16_MIN;
  return SmallestLane(Codes(v) ^ kBias) - kBias;
}

// The largest kernel code (or turned code) of a group's lanes: the smallest
// of the codes' complements, lanes without a kernel left out as 0.
[[gnu::always_inline]] inline int LargestOf(Codes codes, Codes kernel) {
  return 0xFFFF - SmallestOf(~(codes & kernel));
}

// The position of each lane's code in the window of kWindowCodes codes from
// `first`, counted modulo 120 (kWindowCodes or more for codes outside it).
[[gnu::always_inline]] inline Codes WindowIndex(Codes lane_codes, int first) {
  const Codes index = lane_codes + int16_t(kDirectionCodes - first);
  return index - (int16_t(kDirectionCodes) & Codes(index >= int16_t(kDirectionCodes)));
}

// The sums of a group, clipped or not (with or without the weight totals),
// whose codes no single window holds: pixels with a kernel code by windows
// of codes, from the smallest code not yet done; any other code by the
// 3 x 3 mean. Unclipped, that mean is scaled up so that the common division
// gives it back. Lanes of pixels to keep are left 0 (total 1).
template <bool kClipped>
[[gnu::always_inline]] inline GroupSums MixedSums(Codes lane_codes, const uint16_t* cells,
                                                  const uint16_t* inside) {
  const Codes keep = Codes(lane_codes == int16_t(kKeepPixel));
  Codes pending = Codes(lane_codes < int16_t(kDirectionCodes));
  const Codes undirected = ~(pending | keep);
  GroupSums group{{}, {Lanes{} + 1, Lanes{} + 1}};
  if (AnyLane(undirected)) {
    const Sums mask = WidenMask(undirected);
    Sums sum = Widen(NeighbourhoodSums(cells));
    if constexpr (kClipped) {
      const Sums total = Widen(NeighbourhoodSums(inside));
      group.total = {Select(mask.low, total.low, group.total.low),
                     Select(mask.high, total.high, group.total.high)};
    } else {
      sum.low = DivideLanes<9>(sum.low) * uint32_t(kKernelWeightSum);
      sum.high = DivideLanes<9>(sum.high) * uint32_t(kKernelWeightSum);
    }
    group.sum = {sum.low & mask.low, sum.high & mask.high};
  }
  while (AnyLane(pending)) {
    const int first = SmallestOf(lane_codes | ~pending);
    const Codes index = lane_codes - int16_t(first);
    const Codes covered = pending & Codes(Cells(index) < uint16_t(kWindowCodes));
    const PairedWindow& k = kPairedWindows[size_t(first)];
    const bool narrow = !AnyLane(covered & Codes(Cells(index) >= uint16_t(kNarrowCodes)));
    const int pairs = narrow ? k.narrow_pairs : k.pairs;
    const Sums mask = WidenMask(covered);
    const Index lanes = IndexLanes(index);
    if constexpr (kClipped) {
      const GroupSums sums = ClippedWindowSums(k, pairs, lanes, cells, inside);
      group.total = {Select(mask.low, sums.total.low, group.total.low),
                     Select(mask.high, sums.total.high, group.total.high)};
      group.sum = {Select(mask.low, sums.sum.low, group.sum.low),
                   Select(mask.high, sums.sum.high, group.sum.high)};
    } else {
      const Sums sums = WindowSums(k, pairs, lanes, cells);
      group.sum = {Select(mask.low, sums.low, group.sum.low),
                   Select(mask.high, sums.high, group.sum.high)};
    }
    pending &= ~covered;
  }
  return group;
}

// sum / total per lane, truncated: every mean is below 256 (sum < 256 x
// total, total < 2^23), so eight restoring steps give it exactly.
[[gnu::always_inline]] inline Lanes SmallQuotients(Lanes sum, Lanes total) {
  return Lanes(BoundedQuotient<8>(SignedLanes(sum), SignedLanes(total)));
}

// Means of at most 255, a byte per pixel in the pixels' order.
template <class S = Sums>
[[gnu::always_inline]] inline Bytes Packed(const S& means) {
  using V [[maybe_unused]] = decltype(means.low);
  Bytes bytes;
#if defined(__SSE2__) && ZENTROVA_KERNEL_VECTOR_BYTES >= 32
  if constexpr (sizeof(V) == 32) {
    const __m256i words = _mm256_packs_epi32(__m256i(means.low), __m256i(means.high));
    const __m128i packed =
        _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    std::memcpy(&bytes, &packed, sizeof(bytes));
    return bytes;
  }
#endif
  for (int i = 0; i < kGroup; ++i) {
    const int lane = i / 8 * 4 + i % 4;
    bytes[i] = uint8_t(i % 8 < 4 ? means.low[lane] : means.high[lane]);
  }
  return bytes;
}

// Stores the group's means (each at most 255) over its pixels except those
// marked kKeepPixel in `codes`.
template <class S = Sums>
[[gnu::always_inline]] inline void StoreMeans(uint8_t* out, const uint8_t* codes, const S& means) {
#if defined(__SSE2__)
  if constexpr (kLowHalfBytes && sizeof(means.low) == 16) {
    const __m128i words = _mm_packs_epi32(__m128i(means.low), __m128i(means.high));
    const __m128i packed = _mm_packus_epi16(words, words);
    __m128i* const place = reinterpret_cast<__m128i*>(out);
    const __m128i kept =
        _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes)), _mm_set1_epi8(-1));
    const __m128i result =
        _mm_or_si128(_mm_and_si128(kept, _mm_loadl_epi64(place)), _mm_andnot_si128(kept, packed));
    _mm_storel_epi64(place, result);
    return;
  }
#endif
  const Bytes kept = Bytes(LoadBytes(codes) == kKeepPixel);
  const Bytes result = Select(kept, LoadBytes(out), Packed(means));
  std::memcpy(out, &result, sizeof(result));
}

[[gnu::always_inline]] inline void StoreQuotients(uint8_t* out, const uint8_t* codes,
                                                  const GroupSums& sums) {
  StoreMeans(out, codes,
             Sums{SmallQuotients(sums.sum.low, sums.total.low),
                  SmallQuotients(sums.sum.high, sums.total.high)});
}

// Calls write(x) for the groups covering pixels from .. to - 1 (to - from >=
// kGroup); the last group overlaps the one before it when the span is not a
// multiple of the group, which recomputes a few pixels to the same values.
template <typename Write>
[[gnu::always_inline]] inline void ForEachGroup(int from, int to, Write write) {
  for (int x = from;; x += kGroup) {
    const int group = std::min(x, to - kGroup);
    write(group);
    if (group + kGroup >= to) break;
  }
}

// What the pixels of a group with a pixel to compute need: the first code
// of the one window that holds the code of every such pixel, with
// kNarrowWindow added when they all lie in its first kNarrowCodes codes; or
// kMixedGroup when there is no such window.
constexpr int kMixedGroup = -1;
constexpr int kNarrowWindow = 128;

// The window's first code and the number of its pairs of slots the group
// needs.
struct GroupCells {
  const PairedWindow& kernel;
  int first;
  int pairs;
};

[[gnu::always_inline]] inline GroupCells CellsOf(int window) {
  const int first = window & (kNarrowWindow - 1);
  const PairedWindow& k = kPairedWindows[size_t(first)];
  return {k, first, window & kNarrowWindow ? k.narrow_pairs : k.pairs};
}

// The window that starts at the smallest code of the group; for groups
// whose codes wrap around from 119 to 0, the smallest once the codes are
// turned by half a turn. The window holds the group when the group's codes
// span fewer than kWindowCodes codes.
[[gnu::always_inline]] inline int GroupWindow(Codes lane_codes) {
  const Codes keep = Codes(lane_codes == int16_t(kKeepPixel));
  const Codes kernel = Codes(lane_codes < int16_t(kDirectionCodes));
  if (AnyLane(~(keep | kernel))) return kMixedGroup;
  // Lanes to keep (every lane that has no kernel) count as all ones.
  int first = SmallestOf(lane_codes | keep);
  int span = LargestOf(lane_codes, kernel) - first;
  if (span >= kWindowCodes) {
    constexpr int kHalfTurn = kDirectionCodes / 2;
    const Codes turned = WindowIndex(lane_codes, kHalfTurn);
    const int smallest = SmallestOf(turned | keep);
    span = LargestOf(turned, kernel) - smallest;
    if (span >= kWindowCodes) return kMixedGroup;
    first = (smallest + kHalfTurn) % kDirectionCodes;
  }
  return span < kNarrowCodes ? first + kNarrowWindow : first;
}

// Pixels x .. x + kGroup - 1 of a row whose kernels may be cut at the
// border, with the weight totals: by the one window of codes that holds the
// group's codes, or else window by window; the group's sums are then
// divided once.
[[gnu::always_inline]] inline void WriteClippedGroup(const OrientedMeanRow& row, int x) {
  const uint8_t* const group_codes = row.codes + x;
  if (!AnyToCompute(group_codes)) return;
  const Codes lane_codes = LoadCodes(group_codes);
  const int window = GroupWindow(lane_codes);
  const uint16_t* const cells = row.centre + x;
  const uint16_t* const inside = row.inside + x;
  if (window != kMixedGroup) {
    // Every lane's total holds at least its centre weight, and no sum exceeds
    // 255 x its total, so even the lanes of pixels to keep divide safely.
    const GroupCells used = CellsOf(window);
    StoreQuotients(
        row.out + x, group_codes,
        ClippedWindowSums(used.kernel, used.pairs, IndexLanes(WindowIndex(lane_codes, used.first)),
                          cells, inside));
    return;
  }
  StoreQuotients(row.out + x, group_codes, MixedSums<true>(lane_codes, cells, inside));
}

// A plain loop rather than ForEachGroup: the compiler would not inline a
// lambda this large, and it would then miss the vector build of WriteRow.
[[gnu::always_inline]] inline void WriteClippedGroups(const OrientedMeanRow& row, int from,
                                                      int to) {
  for (int x = from;; x += kGroup) {
    const int group = std::min(x, to - kGroup);
    WriteClippedGroup(row, group);
    if (group + kGroup >= to) break;
  }
}

// The interior groups of a row, in three sweeps: the groups with a pixel to
// compute, their windows, then their sums. Working out a window is a long
// chain of dependent steps; done ahead for the whole row, it overlaps the
// sums of other groups instead of holding up the group's own. Passes that
// smooth only some pixels skip most groups.
[[gnu::always_inline]] inline void WriteInteriorGroups(const OrientedMeanRow& row, int begin,
                                                       int end) {
  struct Pending {
    int x;
    int window;
  };
  Pending pending[kRingPitch / kGroup + 1];
  int count = 0;
  // Without a branch: whether a group has a pixel to compute follows no
  // pattern in passes that smooth only some pixels.
  ForEachGroup(begin, end, [&](int x) {
    pending[count].x = x;
    count += AnyToCompute(row.codes + x);
  });
  for (int i = 0; i < count; ++i)
    pending[i].window = GroupWindow(LoadCodes(row.codes + pending[i].x));
  for (int i = 0; i < count; ++i) {
    const int x = pending[i].x;
    const int window = pending[i].window;
    const uint8_t* const group_codes = row.codes + x;
    const Codes lane_codes = LoadCodes(group_codes);
    const uint16_t* const cells = row.centre + x;
    Sums sums;
    if (window == kMixedGroup) {
      sums = MixedSums<false>(lane_codes, cells, nullptr).sum;
    } else {
      const GroupCells used = CellsOf(window);
      sums = WindowSums(used.kernel, used.pairs, IndexLanes(WindowIndex(lane_codes, used.first)),
                        cells);
    }
    StoreMeans(
        row.out + x, group_codes,
        Sums{DivideLanes<kKernelWeightSum>(sums.low), DivideLanes<kKernelWeightSum>(sums.high)});
  }
}

void WriteRow(const OrientedMeanRow& row, int begin, int end, int width) {
  // Clipped groups cover the columns before `begin` and from `end` on, where
  // there are any, and the interior groups the columns between them.
  const int from = begin > 0 ? std::max(begin, kGroup) : 0;
  const int to = end < width ? std::min(end, width - kGroup) : width;
  if (to - from < kGroup) {
    WriteClippedGroups(row, 0, width);
    return;
  }
  if (from > 0) WriteClippedGroups(row, 0, from);
  WriteInteriorGroups(row, from, to);
  if (to < width) WriteClippedGroups(row, to, width);
}

void WidenTwice(const uint8_t* __restrict pixels, int n, uint16_t* __restrict first,
                uint16_t* __restrict second) {
  int i = 0;
  for (; i + kGroup <= n; i += kGroup) {
    const Cells wide = Cells(LoadCodes(pixels + i));
    std::memcpy(first + i, &wide, sizeof(wide));
    std::memcpy(second + i, &wide, sizeof(wide));
  }
  for (; i < n; ++i) first[i] = second[i] = pixels[i];
}

constexpr OrientedMeanKernels kOrientedMeanKernels = {
    .write_row = WriteRow,
    .widen_twice = WidenTwice,
};
