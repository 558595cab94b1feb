// Each window row is summed branch-free in int (at most 21 x 120 per row);
// codes above 119 make a term negative, as they did before.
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

// Sixteen pixels of row y from column x, each of them off the two outermost
// rows and columns, side by side in 16-bit lanes (sums stay within
// 25 x 126). Differences of codes above 119 come out as CodeDifference gives
// them, negative ones included.
void SixteenDisagreements(const uint8_t* const* rows, int y, int x, int* values) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  using Words = int16_t __attribute__((vector_size(32)));
  const Words code_mask = Words{} + kCodeMask;
  const Words no_direction = Words{} + kNoDirection;
  Bytes bytes;
  std::memcpy(&bytes, rows[y] + x, sizeof bytes);
  const Words b = __builtin_convertvector(bytes, Words) & code_mask;
  Words sum{};
  for (int v = y - 2; v <= y + 2; ++v) {
    for (int u = x - 2; u <= x + 2; ++u) {
      std::memcpy(&bytes, rows[v] + u, sizeof bytes);
      const Words c = __builtin_convertvector(bytes, Words) & code_mask;
      const Words difference = b - c;
      const Words sign = difference >> 15;
      const Words d = (difference ^ sign) - sign;
      const Words other = Words{} + 120 - d;
      const Words smaller = d < other;
      const Words code_difference = (d & smaller) | (other & ~smaller);
      sum += code_difference & (c != no_direction);
    }
  }
  const Words result = sum & (b != no_direction);
  for (int i = 0; i < 16; ++i) values[i] = result[i];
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
