// Each window row is summed branch-free in int (at most 21 x 120 per row);
// codes above 119 make a term negative, as they did before. A row of the
// window is too short for 64-byte registers: with them GCC's loop would
// spend its time in the remainder, so AVX-512 takes 32 bytes at a time here.
#if ZENTROVA_KERNEL_VECTOR_BYTES == 64 && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(__clang__)
[[gnu::target("prefer-vector-width=256")]]
#endif
int OrientationDeviation(const uint8_t* const* rows, int width, int height, int x, int y,
                         int radius) {
  const int a = rows[y][x] & kCodeMask;
  if (a == kNoDirection) return 0;
  int64_t sum = 0;
  int64_t count = 0;
  const int last_row = std::min(height - 1, y + radius);
  const int first_column = std::max(0, x - radius);
  const int last_column = std::min(width - 1, x + radius);
  for (int py = std::max(0, y - radius); py <= last_row; ++py) {
    const uint8_t* row = rows[py];
    int row_sum = 0;
    int row_count = 0;
    for (int px = first_column; px <= last_column; ++px) {
      const int c = row[px] & kCodeMask;
      const int listed = c != kNoDirection;
      const int d = a > c ? a - c : c - a;
      row_sum += (d <= 60 ? d : 120 - d) * listed;
      row_count += listed;
    }
    sum += row_sum;
    count += row_count;
  }
  if (count == 0) return 0;
  // Codes above 119 never come from the orientation stages; they could make
  // the sum negative, so the result is kept in range.
  return int(std::clamp<int64_t>(sum * 255 / (count * 60), 0, 255));
}

// N pixels (8 or 16) of row y from column x, each of them off the two
// outermost rows and columns, side by side in 16-bit lanes (sums stay within
// 25 x 126). Differences of codes above 119 come out as CodeDifference gives
// them, negative ones included. Inlined, so that no vector crosses a
// function boundary.
template <int N>
struct DisagreementLanes;
template <>
struct DisagreementLanes<8> {
  using Words = int16_t __attribute__((vector_size(16)));
};
template <>
struct DisagreementLanes<16> {
  using Words = int16_t __attribute__((vector_size(32)));
};

// N bytes from p (8 or 16) in the 16-bit lanes of `words`. Eight bytes go
// in one 8-byte load, each byte then followed by a zero byte (punpcklbw on
// SSE2), where lanes are little-endian.
template <int N>
[[gnu::always_inline]] inline void LoadWords(const uint8_t* p,
                                             typename DisagreementLanes<N>::Words& words) {
  using Words = typename DisagreementLanes<N>::Words;
  using Bytes = uint8_t __attribute__((vector_size(16)));
  if constexpr (N == 8) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    const Bytes bytes = reinterpret_cast<Bytes>(Halves{eight, 0});
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    words = reinterpret_cast<Words>(__builtin_shufflevector(
        bytes, Bytes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
#else
    words = __builtin_convertvector(__builtin_shufflevector(bytes, bytes, 0, 1, 2, 3, 4, 5, 6, 7),
                                    Words);
#endif
  } else {
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    words = __builtin_convertvector(bytes, Words);
  }
}

template <int N>
[[gnu::always_inline]] inline void Disagreements(const uint8_t* const* rows, int y, int x,
                                                 int* values) {
  using Words = typename DisagreementLanes<N>::Words;
  const Words code_mask = Words{} + kCodeMask;
  const Words no_direction = Words{} + kNoDirection;
  Words b;
  LoadWords<N>(rows[y] + x, b);
  b &= code_mask;
  Words sum{};
  for (int v = y - 2; v <= y + 2; ++v) {
    for (int u = x - 2; u <= x + 2; ++u) {
      Words c;
      LoadWords<N>(rows[v] + u, c);
      c &= code_mask;
      // |b - c| and 120 - |b - c| as a larger and a smaller of two words
      // (pmaxsw, pminsw).
      const Words difference = b - c;
      const Words negated = Words{} - difference;
      const Words d = difference > negated ? difference : negated;
      const Words other = Words{} + 120 - d;
      sum += (d < other ? d : other) & (c != no_direction);
    }
  }
  const Words result = sum & (b != no_direction);
  for (int i = 0; i < N; ++i) values[i] = result[i];
}

// All sixteen lanes at once where a register holds them (AVX2); on 16-byte
// registers two halves of eight, so that each half's terms stay in the
// eight registers a 32-bit target has.
void SixteenDisagreements(const uint8_t* const* rows, int y, int x, int* values) {
  if constexpr (kVectorBytes >= 32) {
    Disagreements<16>(rows, y, x, values);
  } else {
    Disagreements<8>(rows, y, x, values);
    Disagreements<8>(rows, y, x + 8, values + 8);
  }
}

// A group of lanes of N pixels (16 or 32) as a vector of bytes; comparisons
// give 0xFF or 0 in each lane.
template <int N>
struct LanesOf;
template <>
struct LanesOf<16> {
  using type = uint8_t __attribute__((vector_size(16)));
};
template <>
struct LanesOf<32> {
  using type = uint8_t __attribute__((vector_size(32)));
};
template <int N>
using PixelLanes = typename LanesOf<N>::type;

// The wanted crossing numbers among N pixels of a row as bits; the pointers
// address the first pixel in its row and the rows above and below. No
// vector crosses a function boundary (a 32-byte one would change the ABI),
// and it is inlined so that each compiled version of the caller uses its own
// vector width.
template <int N>
[[gnu::always_inline]] inline uint64_t LaneCrossingMask(const uint8_t* above, const uint8_t* centre,
                                                        const uint8_t* below, uint8_t wanted,
                                                        uint8_t ignored) {
  using Lanes = PixelLanes<N>;
  // The ring N, NE, E, SE, S, SW, W, NW, then the pixels themselves.
  const uint8_t* const sources[9] = {above,     above + 1,  centre + 1, below + 1, below,
                                     below - 1, centre - 1, above - 1,  centre};
  Lanes black[9];
  for (int k = 0; k < 9; ++k) {
    Lanes pixels;
    std::memcpy(&pixels, sources[k], sizeof pixels);
    black[k] = reinterpret_cast<Lanes>(pixels == Lanes{} + kRidgePixel);
  }
  // Each transition (a black pixel after a white one going round) adds 0xFF,
  // so the byte sum is minus the count.
  Lanes minus_count = black[0] & ~black[7];
  for (int k = 1; k < 8; ++k) minus_count += black[k] & ~black[k - 1];
  const Lanes count = Lanes{} - minus_count;
  const Lanes match = reinterpret_cast<Lanes>((count | ignored) == wanted) & black[8];
  uint64_t bits = 0;
  for (int part = 0; part < N / kByteLanes; ++part) {
    ByteLanes lanes;
    std::memcpy(&lanes, reinterpret_cast<const uint8_t*>(&match) + part * kByteLanes, sizeof lanes);
    bits |= uint64_t{LaneBits(lanes)} << (part * kByteLanes);
  }
  return bits;
}

// Whole groups of N lanes over `count` pixels, the last group ending at the
// last pixel (it may overlap the one before); count >= N.
template <int N>
[[gnu::always_inline]] inline uint64_t GroupCrossingMask(const uint8_t* above,
                                                         const uint8_t* centre,
                                                         const uint8_t* below, int count,
                                                         uint8_t wanted, uint8_t ignored) {
  uint64_t mask = 0;
  for (int i = 0;; i += N) {
    if (i + N > count) i = count - N;
    mask |= LaneCrossingMask<N>(above + i, centre + i, below + i, wanted, ignored) << i;
    if (i + N == count) return mask;
  }
}

// Runs of at least 32 pixels go in groups of 32 lanes where a register
// holds them (AVX2), shorter ones and all on the baseline in groups of 16
// (GCC would take a 32-byte comparison on 16-byte registers a lane at a
// time), and runs of fewer than 16 pixel by pixel.
uint64_t CrossingMask(const uint8_t* above, const uint8_t* row, const uint8_t* below, int count,
                      uint8_t wanted, uint8_t ignored) {
  if (count < kByteLanes) return plain::CrossingMask(above, row, below, count, wanted, ignored);
  if (kVectorBytes >= 2 * kByteLanes && count >= 2 * kByteLanes)
    return GroupCrossingMask<2 * kByteLanes>(above, row, below, count, wanted, ignored);
  return GroupCrossingMask<kByteLanes>(above, row, below, count, wanted, ignored);
}

constexpr PointKernels kPointKernels = {
    .orientation_deviation = OrientationDeviation,
    .sixteen_disagreements = SixteenDisagreements,
    .crossing_mask = CrossingMask,
};
