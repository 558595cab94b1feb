#include "extract/enhance/oriented_mean.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "extract/enhance/direction_kernels.h"
#include "image/bounded_quotient.h"
#include "image/vector_clones.h"

namespace zentrova {
namespace {

bool HasKernel(int code) {
  return code >= 0 && code < kDirectionCodes;
}

// Copies kept of the rows around the current one, each also kept a second
// time kRingSlots slots further on, and the pitch of every copy.
constexpr int kRingSlots = 2 * kMaxKernelReach + 1;
constexpr int kRingPitch = 320;

// The kernels as offsets into rows laid out at kRingPitch, so that a tap is
// one load at a fixed distance from its pixel.
struct RingKernel {
  uint32_t centre = 0;
  int taps = 0;
  std::array<int32_t, kMaxKernelTaps> offset{};
  std::array<uint32_t, kMaxKernelTaps> weight{};
};

constexpr std::array<RingKernel, kDirectionCodes> MakeRingKernels() {
  std::array<RingKernel, kDirectionCodes> kernels{};
  for (int code = 0; code < kDirectionCodes; ++code) {
    const DirectionKernel k = KernelForCode(code);
    RingKernel& ring = kernels[size_t(code)];
    ring.centre = uint32_t(k.centre);
    ring.taps = k.taps;
    for (int i = 0; i < k.taps; ++i) {
      ring.offset[size_t(i)] = k.dy[i] * kRingPitch + k.dx[i];
      ring.weight[size_t(i)] = uint32_t(k.weight[i]);
    }
  }
  return kernels;
}

constexpr std::array<RingKernel, kDirectionCodes> kRingKernels = MakeRingKernels();

// A row is computed in groups of kGroup neighbouring pixels. For each code
// present in a group, all its pixels are computed with that code's kernel as
// one vector, and the pixels holding the code take their sums from it; the
// sums of the group are then divided once.
constexpr int kGroup = 8;
// The helpers taking and returning these vectors are always inlined into the
// row function, so the calling convention of vector arguments (which differs
// between the baseline and the AVX2 build of that function) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = uint32_t __attribute__((vector_size(kGroup * sizeof(uint32_t))));
using SignedLanes = int32_t __attribute__((vector_size(sizeof(Lanes))));
using LaneBytes = uint8_t __attribute__((vector_size(sizeof(Lanes))));

[[gnu::always_inline]] inline Lanes Load(const uint32_t* cells) {
  Lanes lanes;
  std::memcpy(&lanes, cells, sizeof(lanes));
  return lanes;
}

// Lanes of `a` where `mask` is all ones, of `b` elsewhere.
[[gnu::always_inline]] inline Lanes Select(Lanes mask, Lanes a, Lanes b) {
  return (a & mask) | (b & ~mask);
}

// The sums of a group: weighted cell values, on the scale of the kernel
// weights, and the weight total of each pixel (only where kernels are cut at
// the border).
struct GroupSums {
  Lanes sum;
  Lanes total;
};

// The weighted sums of the group's pixels under a kernel, at most
// kKernelWeightSum x 255 < 2^25 per lane; with the weight totals, the same
// kernel applied to the mask.
template <bool Clipped>
[[gnu::always_inline]] inline GroupSums KernelSums(const RingKernel& k, const uint32_t* cells,
                                                   const uint32_t* inside) {
  GroupSums sums{k.centre * Load(cells), k.centre * Load(inside)};
  for (int i = 0; i < k.taps; ++i) {
    const int32_t offset = k.offset[size_t(i)];
    const uint32_t weight = k.weight[size_t(i)];
    sums.sum += weight * (Load(cells + offset) + Load(cells - offset));
    if constexpr (Clipped) sums.total += weight * (Load(inside + offset) + Load(inside - offset));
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
// widened to 32 bits), the output row, and the kernels. The weights are read
// from `kernels` at run time, which makes each a broadcast load rather than
// an immediate built in a register; the offsets are compiled in.
struct PassRow {
  const uint32_t* centre;
  const uint32_t* inside;
  const uint8_t* codes;
  const uint32_t* wide_codes;
  uint8_t* out;
  const RingKernel* kernels;
};

// KernelSums with the offsets of one code known at compile time: every tap
// is two loads at fixed distances, an add and a multiply.
template <int Code, size_t... Tap>
[[gnu::always_inline]] inline Lanes FixedKernelSums(const RingKernel& k, const uint32_t* cells,
                                                    std::index_sequence<Tap...>) {
  constexpr RingKernel fixed = kRingKernels[size_t(Code)];
  // Two partial sums (even and odd taps) halve the chain of dependent adds.
  Lanes sum[2] = {k.centre * Load(cells), Lanes{}};
  ((sum[Tap % 2] +=
    k.weight[Tap] * (Load(cells + fixed.offset[Tap]) + Load(cells - fixed.offset[Tap]))),
   ...);
  return sum[0] + sum[1];
}

// The sums of pixels that reach no cell past the image, on the scale of
// kKernelWeightSum, dispatched on the code with one jump: kernel codes to
// their fixed kernel; any other code to the 3 x 3 mean, scaled up by
// kKernelWeightSum so that the common division gives it back.
template <size_t... Code>
[[gnu::always_inline]] inline Lanes InteriorSums(const RingKernel* kernels, int code,
                                                 const uint32_t* cells,
                                                 std::index_sequence<Code...>) {
  Lanes sum;
  const bool kernel =
      ((code == int(Code) &&
        (sum = FixedKernelSums<int(Code)>(
             kernels[Code], cells, std::make_index_sequence<size_t(kKernelTapCount[Code])>{}),
         true)) ||
       ...);
  if (!kernel) sum = NeighbourhoodSums(cells) / 9u * uint32_t(kKernelWeightSum);
  return sum;
}

// The sums of pixels whose kernel may be cut at the border, with their
// weight totals.
[[gnu::always_inline]] inline GroupSums ClippedSums(const RingKernel* kernels, int code,
                                                    const uint32_t* cells, const uint32_t* inside) {
  if (HasKernel(code)) return KernelSums<true>(kernels[code], cells, inside);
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
[[gnu::always_inline]] inline uint64_t Packed(Lanes means) {
  LaneBytes bytes;
  std::memcpy(&bytes, &means, sizeof(bytes));
  // The lowest byte of each lane, wherever the machine keeps it.
  constexpr int kLow = std::endian::native == std::endian::little ? 0 : 3;
  const auto packed_bytes =
      __builtin_shufflevector(bytes, bytes, kLow, 4 + kLow, 8 + kLow, 12 + kLow, 16 + kLow,
                              20 + kLow, 24 + kLow, 28 + kLow);
  uint64_t packed;
  std::memcpy(&packed, &packed_bytes, sizeof(packed));
  return packed;
}

// Bytes of a group as one word: 0x80 in every byte of `v` that is 0, 0 in
// every other byte.
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kHighBits = ~kLowBits;
constexpr uint64_t ZeroBytes(uint64_t v) {
  return ~(((v & kLowBits) + kLowBits) | v | kLowBits);
}
constexpr uint64_t EveryByte(uint8_t value) {
  return value * 0x0101010101010101ULL;
}

// Pixels x .. x + kGroup - 1 of the row: each distinct code of the group is
// computed once for the whole group, then the group's sums are divided once;
// pixels marked kKeepPixel stay as they are in the output.
template <bool Clipped>
[[gnu::always_inline]] inline void WriteGroup(const PassRow& row, int x) {
  uint64_t group_codes;
  std::memcpy(&group_codes, row.codes + x, sizeof(group_codes));
  const Lanes lane_codes = Load(row.wide_codes + x);
  const uint32_t* const cells = row.centre + x;
  const uint32_t* const inside = row.inside + x;
  // 0x80 in the bytes of the pixels to leave as they are.
  const uint64_t keep = ZeroBytes(group_codes ^ EveryByte(kKeepPixel));
  uint64_t pending = keep ^ kHighBits;  // 0x80 in the bytes still to compute
  if (pending == 0) return;
  // Lanes of pixels to keep divide 0 by 1.
  GroupSums group{Lanes{}, Lanes{} + 1};
  while (pending != 0) {
    const uint8_t code = uint8_t(group_codes >> (std::countr_zero(pending) & ~7));
    pending &= ~ZeroBytes(group_codes ^ EveryByte(code));
    const Lanes same = Lanes(lane_codes == code);
    if constexpr (Clipped) {
      const GroupSums sums = ClippedSums(row.kernels, code, cells, inside);
      group.sum = Select(same, sums.sum, group.sum);
      group.total = Select(same, sums.total, group.total);
    } else {
      const Lanes sum =
          InteriorSums(row.kernels, code, cells, std::make_index_sequence<kDirectionCodes>{});
      group.sum = Select(same, sum, group.sum);
    }
  }
  const uint64_t means = Packed(Clipped ? SmallQuotients(group.sum, group.total)
                                        : group.sum / uint32_t(kKernelWeightSum));
  uint64_t result;
  std::memcpy(&result, row.out + x, sizeof(result));
  const uint64_t kept = (keep >> 7) * 0xFF;
  result = (result & kept) | (means & ~kept);
  std::memcpy(row.out + x, &result, sizeof(result));
}

// The means of pixels from .. to - 1 of the row (to - from >= kGroup), in
// groups; the last group overlaps the one before it when the span is not a
// multiple of the group, which recomputes a few pixels to the same values.
template <bool Clipped>
[[gnu::always_inline]] inline void WriteGroups(const PassRow& row, int from, int to) {
  for (int x = from;; x += kGroup) {
    const int group = std::min(x, to - kGroup);
    WriteGroup<Clipped>(row, group);
    if (group + kGroup >= to) break;
  }
}

// One row of a pass: columns begin .. end - 1 reach no cell past the image
// (begin == end on rows near the top and bottom). Needs kGroup <= width <=
// kRingPitch.
ZENTROVA_VECTOR_CLONES
void WriteRow(PassRow row, int begin, int end, int width) {
  uint32_t wide_codes[kRingPitch];
  for (int x = 0; x < width; ++x) wide_codes[x] = row.codes[x];
  row.wide_codes = wide_codes;
  if (end - begin < kGroup) {
    WriteGroups<true>(row, 0, width);
    return;
  }
  WriteGroups<true>(row, 0, kGroup);
  WriteGroups<false>(row, begin, end);
  WriteGroups<true>(row, width - kGroup, width);
}

// Mask rows: kMaxKernelReach rows of 0, InsideRows(height) rows that are 1
// across the image, kMaxKernelReach rows of 0.
int InsideRows(int height) {
  return std::min(height, kRingSlots);
}

// The mask row that stands for image row y - kMaxKernelReach, so that mask
// rows first .. first + 2 x kMaxKernelReach tell for rows y - 6 .. y + 6
// whether they lie in the image.
int FirstMaskRow(int y, int height) {
  if (y < kMaxKernelReach) return y;
  if (y >= height - kMaxKernelReach) return y + InsideRows(height) - height;
  return kMaxKernelReach;
}

// The clipped form over rows of any pixel type (the image's bytes, or the
// pass's widened row copies).
template <typename Pixel>
uint8_t ClippedMean(const Pixel* const* rows, int width, int height, int x, int y, int code) {
  const auto inside = [&](int cx, int cy) {
    return cx >= 0 && cy >= 0 && cx < width && cy < height;
  };
  if (!HasKernel(code)) {
    int32_t sum = 0;
    int32_t count = 0;
    for (int cy = y - 1; cy <= y + 1; ++cy) {
      for (int cx = x - 1; cx <= x + 1; ++cx) {
        if (!inside(cx, cy)) continue;
        sum += int32_t(rows[cy][cx]);
        ++count;
      }
    }
    return uint8_t(sum / count);
  }
  const DirectionKernel k = KernelForCode(code);
  int32_t sum = k.centre * int32_t(rows[y][x]);
  int32_t total = k.centre;
  for (int i = 0; i < k.taps; ++i) {
    const int dy = k.dy[i];
    const int dx = k.dx[i];
    if (inside(x + dx, y + dy)) {
      sum += k.weight[i] * int32_t(rows[y + dy][x + dx]);
      total += k.weight[i];
    }
    if (inside(x - dx, y - dy)) {
      sum += k.weight[i] * int32_t(rows[y - dy][x - dx]);
      total += k.weight[i];
    }
  }
  return uint8_t(sum / total);
}

}  // namespace

uint8_t OrientedMeanInterior(const uint8_t* const* rows, int x, int y, int code) {
  if (!HasKernel(code)) {
    int32_t sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const uint8_t* row = rows[y + dy];
      sum += row[x - 1] + row[x] + row[x + 1];
    }
    return uint8_t(sum / 9);
  }
  const DirectionKernel k = KernelForCode(code);
  int32_t sum = k.centre * rows[y][x];
  for (int i = 0; i < k.taps; ++i) {
    const int dy = k.dy[i];
    const int dx = k.dx[i];
    sum += k.weight[i] * (rows[y + dy][x + dx] + rows[y - dy][x - dx]);
  }
  return uint8_t(sum / kKernelWeightSum);
}

uint8_t OrientedMeanClipped(const uint8_t* const* rows, int width, int height, int x, int y,
                            int code) {
  return ClippedMean(rows, width, height, x, y, code);
}

uint8_t OrientedMean(const uint8_t* const* rows, int width, int height, int x, int y, int code) {
  const bool interior = x >= kMaxKernelReach && x < width - kMaxKernelReach &&
                        y >= kMaxKernelReach && y < height - kMaxKernelReach;
  return interior ? OrientedMeanInterior(rows, x, y, code)
                  : OrientedMeanClipped(rows, width, height, x, y, code);
}

std::optional<OrientedMeanPass> OrientedMeanPass::New(RowImage& image) {
  OrientedMeanPass pass;
  const int width = image.width();
  const int height = image.height();
  pass.image_ = &image;
  pass.pitch_ = std::max(kRingPitch, width + 2 * kMaxKernelReach);
  const size_t pitch = size_t(pass.pitch_);
  const size_t mask_rows = size_t(InsideRows(height)) + 2 * kMaxKernelReach;
  pass.codes_.reset(new (std::nothrow) uint8_t[size_t(width)]);
  pass.ring_.reset(new (std::nothrow) uint32_t[2 * kRingSlots * pitch]());
  pass.inside_.reset(new (std::nothrow) uint32_t[mask_rows * pitch]());
  pass.rows_.reset(new (std::nothrow) const uint32_t*[size_t(height) + 2 * kMaxKernelReach]);
  if (!pass.codes_ || !pass.ring_ || !pass.inside_ || !pass.rows_) return std::nullopt;
  for (int row = 0; row < InsideRows(height); ++row)
    std::fill_n(pass.inside_.get() + size_t(row + kMaxKernelReach) * pitch + kMaxKernelReach, width,
                uint32_t{1});
  return pass;
}

// Copies image rows through `last` (and the zero rows past the image) into
// both of their slots. Rows skipped by Write calls are copied only when
// still in reach of the next row written.
void OrientedMeanPass::FetchThrough(int last) {
  const int width = image_->width();
  const int height = image_->height();
  // Rows that would leave the ring before anything reads them are not copied.
  fetched_ = std::max(fetched_, last + kMaxKernelReach + 1 - kRingSlots);
  for (; fetched_ <= last + kMaxKernelReach && fetched_ < height + 2 * kMaxKernelReach;
       ++fetched_) {
    const int row = fetched_ - kMaxKernelReach;
    uint32_t* const first = Slot(fetched_ % kRingSlots) + kMaxKernelReach;
    uint32_t* const second = first + size_t(kRingSlots) * size_t(pitch_);
    if (row >= 0 && row < height) {
      std::copy_n(image_->Row(row), width, first);
    } else {
      std::fill_n(first, width, uint32_t{0});
    }
    std::copy_n(first, width, second);
    rows_[size_t(fetched_)] = first;
  }
}

void OrientedMeanPass::Write(int y) {
  FetchThrough(y + kMaxKernelReach);
  const int width = image_->width();
  const int height = image_->height();
  const uint8_t* const codes = codes_.get();
  uint8_t* const out = image_->Row(y);
  if (pitch_ != kRingPitch || width < kGroup) {
    const uint32_t* const* rows = rows_.get() + kMaxKernelReach;
    for (int x = 0; x < width; ++x)
      if (codes[x] != kKeepPixel) out[x] = ClippedMean(rows, width, height, x, y, codes[x]);
    return;
  }
  // Slots y % kRingSlots onwards hold rows y - 6 .. y + 6 one after another.
  const uint32_t* const centre = Slot(y % kRingSlots + kMaxKernelReach) + kMaxKernelReach;
  const uint32_t* const inside = inside_.get() +
                                 size_t(FirstMaskRow(y, height) + kMaxKernelReach) * kRingPitch +
                                 kMaxKernelReach;
  // Columns begin .. end - 1 of an interior row reach no cell past the image.
  const bool interior_row = y >= kMaxKernelReach && y < height - kMaxKernelReach;
  const int begin = interior_row ? kMaxKernelReach : 0;
  const int end = interior_row ? std::max(begin, width - kMaxKernelReach) : 0;
  WriteRow({centre, inside, codes, nullptr, out, kRingKernels.data()}, begin, end, width);
}

uint8_t OrientedMean(const RowImage& source, int x, int y, int code) {
  return OrientedMean(source.rows(), source.width(), source.height(), x, y, code);
}

}  // namespace zentrova
