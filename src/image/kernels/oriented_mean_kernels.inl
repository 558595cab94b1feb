using namespace oriented_mean_tables;
constexpr int kRingPitch = kOrientedMeanPitch;

// A row is computed in groups of kGroup neighbouring pixels, as one vector
// per group: with the kernels of the one window of codes that holds every
// code of the group, or else one window or code at a time, each pixel taking
// its sums from the one that holds its code. The sums of the group are then
// divided once.
// A group is as wide as a register, and at most kOrientedMeanGroup (eight
// pixels with AVX2, four on the baseline: GCC takes selections on vectors
// wider than a register a lane at a time).
constexpr int kGroup = std::min(kOrientedMeanGroup, int(kVectorBytes / sizeof(uint32_t)));
static_assert(kGroup == 4 || kGroup == 8);
// The codes of a group, a byte each, as one word.
using GroupWord = std::conditional_t<kGroup == 8, uint64_t, uint32_t>;
// The helpers taking and returning these vectors are always inlined into the
// row function, so the calling convention of vector arguments (which differs
// between the baseline and the AVX2 build of that function) never applies.
using Lanes = uint32_t __attribute__((vector_size(kGroup * sizeof(uint32_t))));
using SignedLanes = int32_t __attribute__((vector_size(sizeof(Lanes))));

[[gnu::always_inline]] inline Lanes Load(const uint32_t* cells) {
  Lanes lanes;
  std::memcpy(&lanes, cells, sizeof(lanes));
  return lanes;
}

// Lanes of `a` where `mask` is all ones, of `b` elsewhere.
[[gnu::always_inline]] inline Lanes Select(Lanes mask, Lanes a, Lanes b) {
  return (a & mask) | (b & ~mask);
}

// The sums of a group whose kernels may be cut at the border: weighted cell
// values, on the scale of the kernel weights, and the weight total of each
// pixel.
struct GroupSums {
  Lanes sum;
  Lanes total;
};

// The weighted sums of the group's pixels under a kernel, at most
// kKernelWeightSum x 255 < 2^25 per lane; with the weight totals, the same
// kernel applied to the mask.
[[gnu::always_inline]] inline GroupSums KernelSums(const RingKernel& k, const uint32_t* cells,
                                                   const uint32_t* inside) {
  GroupSums sums{k.centre * Load(cells), k.centre * Load(inside)};
  for (int i = 0; i < k.taps; ++i) {
    const int32_t offset = k.offset[size_t(i)];
    const uint32_t weight = k.weight[size_t(i)];
    sums.sum += weight * (Load(cells + offset) + Load(cells - offset));
    sums.total += weight * (Load(inside + offset) + Load(inside - offset));
  }
  return sums;
}

[[gnu::always_inline]] inline Lanes NeighbourhoodSums(const uint32_t* cells) {
  Lanes sum =
      Load(cells - kRingPitch - 1) + Load(cells - kRingPitch) + Load(cells - kRingPitch + 1);
  sum += Load(cells - 1) + Load(cells) + Load(cells + 1);
  sum += Load(cells + kRingPitch - 1) + Load(cells + kRingPitch) + Load(cells + kRingPitch + 1);
  return sum;
}

// What the means of one row of a pass read and write: the row's pixel 0 in
// the row copies and in the mask (both at kRingPitch), its codes (also
// widened to 32 bits) and the output row.
struct PassRow {
  const uint32_t* centre;
  const uint32_t* inside;
  const uint8_t* codes;
  const uint32_t* wide_codes;
  uint8_t* out;
};

// Lane i of `table` for every lane i of `index` (taken modulo the window):
// one shuffle where a group is as wide as the window (GCC), else a load a
// lane.
[[gnu::always_inline]] inline Lanes Permute(const std::array<uint32_t, kWindowCodes>& table,
                                            Lanes index) {
#if !defined(__clang__)
  if constexpr (kGroup == kWindowCodes) {
    Lanes lanes;
    std::memcpy(&lanes, table.data(), sizeof(lanes));
    return __builtin_shuffle(lanes, index);
  }
#endif
  Lanes permuted;
  for (int i = 0; i < kGroup; ++i) permuted[i] = table[index[i] % kWindowCodes];
  return permuted;
}

// The sums of the group's pixels under the kernels of the window, each lane
// under the kernel of code first + index (index taken modulo the window), on
// the scale of kKernelWeightSum, over the window's first `taps` cells (all of
// them, or the narrow ones when every index is below kNarrowCodes). The
// cells are taken two at a time; a cell past the count weighs 0 for every
// lane it can matter to.
[[gnu::always_inline]] inline Lanes WindowSums(const WindowKernel& k, int taps, Lanes index,
                                               const uint32_t* cells) {
  // Two partial sums (even and odd cells) halve the chain of dependent adds.
  Lanes sum[2] = {Permute(k.centre, index) * Load(cells), Lanes{}};
  static_assert(kMaxWindowTaps % 2 == 0);
  for (int i = 0; i < taps; i += 2) {
    for (int j = 0; j < 2; ++j) {
      const int32_t offset = k.offset[size_t(i + j)];
      sum[j] +=
          Permute(k.weight[size_t(i + j)], index) * (Load(cells + offset) + Load(cells - offset));
    }
  }
  return sum[0] + sum[1];
}

// Lane i ^ kDistance for every lane i.
template <int kDistance, size_t... I>
[[gnu::always_inline]] inline Lanes Exchanged(Lanes v, std::index_sequence<I...>) {
  return __builtin_shufflevector(v, v, int(I ^ kDistance)...);
}

// The smallest lane: each lane the smaller of itself and its partner, at
// half the group apart, then a quarter, ...
template <int kDistance = kGroup / 2>
[[gnu::always_inline]] inline uint32_t SmallestLane(Lanes v) {
  const Lanes partner = Exchanged<kDistance>(v, std::make_index_sequence<kGroup>());
  v = Select(Lanes(v < partner), v, partner);
  if constexpr (kDistance > 1) {
    return SmallestLane<kDistance / 2>(v);
  } else {
    return v[0];
  }
}

[[gnu::always_inline]] inline bool AnyLane(Lanes v) {
  uint64_t words[sizeof(Lanes) / sizeof(uint64_t)];
  std::memcpy(words, &v, sizeof(words));
  uint64_t any = 0;
  for (const uint64_t word : words) any |= word;
  return any != 0;
}

// The sums of a group that reaches no cell past the image and whose codes
// no single window holds, on the scale of kKernelWeightSum: pixels with a
// kernel code by windows of codes, from the smallest code not yet done; any
// other code by the 3 x 3 mean, scaled up so that the common division gives
// it back. Lanes of pixels to keep are left 0.
[[gnu::always_inline]] inline Lanes MixedSums(Lanes lane_codes, const uint32_t* cells) {
  const Lanes keep = Lanes(lane_codes == kKeepPixel);
  Lanes pending = Lanes(lane_codes < uint32_t(kDirectionCodes));
  const Lanes undirected = ~(pending | keep);
  Lanes sum{};
  if (AnyLane(undirected))
    sum = DivideLanes<9>(NeighbourhoodSums(cells)) * uint32_t(kKernelWeightSum) & undirected;
  while (AnyLane(pending)) {
    const uint32_t first = SmallestLane(Select(pending, lane_codes, Lanes{} + kKeepPixel));
    const Lanes index = lane_codes - first;
    const Lanes covered = pending & Lanes(index < uint32_t(kWindowCodes));
    const WindowKernel& k = kWindowKernels[first];
    sum = Select(covered, WindowSums(k, k.taps, index, cells), sum);
    pending &= ~covered;
  }
  return sum;
}

// The sums of pixels whose kernel may be cut at the border, with their
// weight totals.
[[gnu::always_inline]] inline GroupSums ClippedSums(int code, const uint32_t* cells,
                                                    const uint32_t* inside) {
  if (HasDirectionKernel(code)) return KernelSums(kRingKernels[size_t(code)], cells, inside);
  return {NeighbourhoodSums(cells), NeighbourhoodSums(inside)};
}

// sum / total per lane, truncated: every mean is below 256 (sum < 256 x
// total, total < 2^23), so eight restoring steps give it exactly.
[[gnu::always_inline]] inline Lanes SmallQuotients(Lanes sum, Lanes total) {
  return Lanes(BoundedQuotient<8>(SignedLanes(sum), SignedLanes(total)));
}

// Means of at most 255 packed a byte per pixel, pixel 0 in the lowest byte on
// a little-endian machine (in the byte order of a uint64_t loaded from the
// pixels' bytes in any case).
[[gnu::always_inline]] inline GroupWord Packed(Lanes means) {
  return PackedLaneBytes<GroupWord>(means);
}

// Bytes of a group as one word: 0x80 in every byte of `v` that is 0, 0 in
// every other byte.
constexpr GroupWord kLowBits = GroupWord(0x7F7F7F7F7F7F7F7FULL);
constexpr GroupWord kHighBits = GroupWord(~kLowBits);
constexpr GroupWord ZeroBytes(GroupWord v) {
  return GroupWord(~(((v & kLowBits) + kLowBits) | v | kLowBits));
}
constexpr GroupWord EveryByte(uint8_t value) {
  return GroupWord(value * 0x0101010101010101ULL);
}

// Stores the group's means (at most 255 each, packed a byte per pixel) over
// its pixels except those marked kKeepPixel.
[[gnu::always_inline]] inline void StoreMeans(uint8_t* out, GroupWord group_codes,
                                              GroupWord means) {
  const GroupWord kept = GroupWord((ZeroBytes(group_codes ^ EveryByte(kKeepPixel)) >> 7) * 0xFF);
  GroupWord result;
  std::memcpy(&result, out, sizeof(result));
  result = (result & kept) | (means & ~kept);
  std::memcpy(out, &result, sizeof(result));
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

// The window's first code and the number of its cells the group needs.
struct GroupCells {
  const WindowKernel& kernel;
  int first;
  int taps;
};

[[gnu::always_inline]] inline GroupCells CellsOf(int window) {
  const int first = window & (kNarrowWindow - 1);
  const WindowKernel& k = kWindowKernels[size_t(first)];
  return {k, first, window & kNarrowWindow ? k.narrow_taps : k.taps};
}

// The position of each lane's code in the window of kWindowCodes codes from
// `first`, counted modulo 120 (kWindowCodes or more for codes outside it).
[[gnu::always_inline]] inline Lanes WindowIndex(Lanes lane_codes, int first) {
  const Lanes index = lane_codes + uint32_t(kDirectionCodes - first);
  return index - (uint32_t(kDirectionCodes) & Lanes(index >= uint32_t(kDirectionCodes)));
}

// The window that starts at the smallest code of the group; for groups
// whose codes wrap around from 119 to 0, the smallest once the codes are
// turned by half a turn.
[[gnu::always_inline]] inline int GroupWindow(const PassRow& row, int x) {
  const Lanes lane_codes = Load(row.wide_codes + x);
  const Lanes keep = Lanes(lane_codes == kKeepPixel);
  const Lanes kernel = Lanes(lane_codes < uint32_t(kDirectionCodes));
  if (AnyLane(~(keep | kernel))) return kMixedGroup;
  const auto outside = [&](int first, int codes) {
    return AnyLane(kernel & Lanes(WindowIndex(lane_codes, first) >= uint32_t(codes)));
  };
  const auto window = [&](int first) {
    return outside(first, kNarrowCodes) ? first : first + kNarrowWindow;
  };
  const Lanes none = Lanes{} + kKeepPixel;
  const int smallest = int(SmallestLane(Select(kernel, lane_codes, none)));
  if (!outside(smallest, kWindowCodes)) return window(smallest);
  constexpr int kHalfTurn = kDirectionCodes / 2;
  const Lanes turned = WindowIndex(lane_codes, kHalfTurn);
  const int first = (int(SmallestLane(Select(kernel, turned, none))) + kHalfTurn) % kDirectionCodes;
  return outside(first, kWindowCodes) ? kMixedGroup : window(first);
}

// WindowSums for a group whose kernels may be cut at the border, with the
// weight totals: the same kernels applied to the mask.
[[gnu::always_inline]] inline GroupSums ClippedWindowSums(const WindowKernel& k, int taps,
                                                          Lanes index, const uint32_t* cells,
                                                          const uint32_t* inside) {
  const Lanes centre = Permute(k.centre, index);
  GroupSums sums{centre * Load(cells), centre * Load(inside)};
  for (int i = 0; i < taps; ++i) {
    const int32_t offset = k.offset[size_t(i)];
    const Lanes weight = Permute(k.weight[size_t(i)], index);
    sums.sum += weight * (Load(cells + offset) + Load(cells - offset));
    sums.total += weight * (Load(inside + offset) + Load(inside - offset));
  }
  return sums;
}

// Pixels x .. x + kGroup - 1 of a row whose kernels may be cut at the
// border, with the weight totals: by the one window of codes that holds the
// group's codes, or else each distinct code of the group once for the whole
// group; the group's sums are then divided once.
[[gnu::always_inline]] inline void WriteClippedGroup(const PassRow& row, int x) {
  GroupWord group_codes;
  std::memcpy(&group_codes, row.codes + x, sizeof(group_codes));
  const Lanes lane_codes = Load(row.wide_codes + x);
  // 0x80 in the bytes of the pixels still to compute.
  GroupWord pending = ZeroBytes(group_codes ^ EveryByte(kKeepPixel)) ^ kHighBits;
  if (pending == 0) return;
  const int window = GroupWindow(row, x);
  if (window != kMixedGroup) {
    // Every lane's total holds at least its centre weight, and no sum exceeds
    // 255 x its total, so even the lanes of pixels to keep divide safely.
    const GroupCells cells = CellsOf(window);
    const GroupSums sums =
        ClippedWindowSums(cells.kernel, cells.taps, WindowIndex(lane_codes, cells.first),
                          row.centre + x, row.inside + x);
    StoreMeans(row.out + x, group_codes, Packed(SmallQuotients(sums.sum, sums.total)));
    return;
  }
  // Lanes of pixels to keep divide 0 by 1.
  GroupSums group{Lanes{}, Lanes{} + 1};
  while (pending != 0) {
    const uint8_t code = uint8_t(group_codes >> (std::countr_zero(pending) & ~7));
    pending &= ~ZeroBytes(group_codes ^ EveryByte(code));
    const Lanes same = Lanes(lane_codes == code);
    const GroupSums sums = ClippedSums(code, row.centre + x, row.inside + x);
    group.sum = Select(same, sums.sum, group.sum);
    group.total = Select(same, sums.total, group.total);
  }
  StoreMeans(row.out + x, group_codes, Packed(SmallQuotients(group.sum, group.total)));
}

// A plain loop rather than ForEachGroup: the compiler would not inline a
// lambda this large, and it would then miss the vector build of WriteRow.
[[gnu::always_inline]] inline void WriteClippedGroups(const PassRow& row, int from, int to) {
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
[[gnu::always_inline]] inline void WriteInteriorGroups(const PassRow& row, int begin, int end) {
  struct Pending {
    int x;
    int window;
  };
  Pending pending[kRingPitch / kGroup + 1];
  int count = 0;
  // Without a branch: whether a group has a pixel to compute follows no
  // pattern in passes that smooth only some pixels.
  ForEachGroup(begin, end, [&](int x) {
    GroupWord group_codes;
    std::memcpy(&group_codes, row.codes + x, sizeof(group_codes));
    pending[count].x = x;
    count += group_codes != EveryByte(kKeepPixel);
  });
  for (int i = 0; i < count; ++i) pending[i].window = GroupWindow(row, pending[i].x);
  for (int i = 0; i < count; ++i) {
    const int x = pending[i].x;
    const int window = pending[i].window;
    const Lanes lane_codes = Load(row.wide_codes + x);
    const uint32_t* const cells = row.centre + x;
    Lanes sums;
    if (window == kMixedGroup) {
      sums = MixedSums(lane_codes, cells);
    } else {
      const GroupCells used = CellsOf(window);
      sums = WindowSums(used.kernel, used.taps, WindowIndex(lane_codes, used.first), cells);
    }
    GroupWord group_codes;
    std::memcpy(&group_codes, row.codes + x, sizeof(group_codes));
    StoreMeans(row.out + x, group_codes, Packed(DivideLanes<kKernelWeightSum>(sums)));
  }
}

void WriteRow(const OrientedMeanRow& pass_row, int begin, int end, int width) {
  uint32_t wide_codes[kRingPitch];
  for (int x = 0; x < width; ++x) wide_codes[x] = pass_row.codes[x];
  const PassRow row{pass_row.centre, pass_row.inside, pass_row.codes, wide_codes, pass_row.out};
  if (end - begin < kGroup) {
    WriteClippedGroups(row, 0, width);
    return;
  }
  // The clipped groups cover the columns before `begin` and from `end` on.
  WriteClippedGroups(row, 0, std::max(begin, kGroup));
  WriteInteriorGroups(row, begin, end);
  WriteClippedGroups(row, std::min(end, width - kGroup), width);
}

constexpr OrientedMeanKernels kOrientedMeanKernels = {
    .write_row = WriteRow,
};
