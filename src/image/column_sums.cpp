#include "image/column_sums.h"

#include <cstring>
#include <limits>
#include <new>

#include "image/vector_clones.h"

namespace zentrova {
namespace {

// Four lanes of 32 bits; unsigned, so additions wrap rather than overflow
// (the sums themselves always fit). Four lanes shift within one register on
// every vector unit, where wider ones would cross register halves.
using Lanes = uint32_t __attribute__((vector_size(16)));

// out[x] = sum of padded[x .. x + span - 1], from the change between one
// window and the next (entering minus leaving column) summed along the row.
// Within a group of four lanes the running sum takes two shifted additions,
// so only the carry from group to group is a chain, of one addition per
// group. padded[-1] must be readable (and zero).
ZENTROVA_VECTOR_CLONES
void SlidingSums(const int32_t* __restrict padded, int width, int span, int32_t* __restrict out) {
  uint32_t sum = 0;
  for (int k = 0; k < span - 1; ++k) sum += uint32_t(padded[k]);
  const int32_t* entering = padded + span - 1;
  const int32_t* leaving = padded - 1;
  const Lanes zero = {};
  Lanes carry = zero + sum;
  int x = 0;
  for (; x + 4 <= width; x += 4) {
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
  for (; x < width; ++x) {
    sum += uint32_t(entering[x] - leaving[x]);
    out[x] = int32_t(sum);
  }
}

ZENTROVA_VECTOR_CLONES
void AddBytes(int32_t* __restrict columns, const uint8_t* __restrict values, int width) {
  for (int x = 0; x < width; ++x) columns[x] += values[x];
}

ZENTROVA_VECTOR_CLONES
void SubtractBytes(int32_t* __restrict columns, const uint8_t* __restrict values, int width) {
  for (int x = 0; x < width; ++x) columns[x] -= values[x];
}

ZENTROVA_VECTOR_CLONES
void ReplaceBytes(int32_t* __restrict columns, const uint8_t* __restrict leaving,
                  const uint8_t* __restrict entering, int width) {
  for (int x = 0; x < width; ++x) columns[x] += int32_t(entering[x]) - int32_t(leaving[x]);
}

// Means of sums up to 255 x 256, where sum x multiplier fits in 32 bits.
ZENTROVA_VECTOR_CLONES
void NarrowMeans(const uint32_t* __restrict multipliers, int width, int32_t* __restrict sums) {
  for (int x = 0; x < width; ++x)
    sums[x] = int32_t((uint32_t(sums[x]) * multipliers[x]) >> MeanReciprocal::kNarrowShift);
}

ZENTROVA_VECTOR_CLONES
void WideMeans(const uint32_t* __restrict multipliers, int shift, int width,
               int32_t* __restrict sums) {
  for (int x = 0; x < width; ++x)
    sums[x] = int32_t((uint64_t(uint32_t(sums[x])) * multipliers[x]) >> shift);
}

}  // namespace

std::optional<ColumnSums> ColumnSums::New(int width, int height, int radius, Workspace& workspace) {
  ColumnSums sums;
  sums.width_ = width;
  sums.height_ = height;
  sums.radius_ = std::clamp(radius, 0, std::max(width, height));
  sums.reach_ = std::min(sums.radius_, std::max(width - 1, 0));
  // The largest window must keep its sum of 8-bit values inside 31 bits.
  const int64_t side = 2 * int64_t{sums.radius_} + 1;
  const int64_t largest = std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
  if (largest > std::numeric_limits<int32_t>::max() / 255) return std::nullopt;
  sums.shift_ = MeanReciprocal::Shift(largest);
  const size_t padded = size_t(width) + 2 * size_t(sums.reach_) + 1;
  sums.columns_ = workspace.TakeZeroed<int32_t>(padded);
  sums.window_columns_ = workspace.Take<int32_t>(size_t(width));
  sums.counts_ = workspace.Take<int32_t>(size_t(width));
  sums.multipliers_ = workspace.Take<uint32_t>(size_t(width));
  if (largest <= kCachedCounts && sums.shift_ > 0) {
    sums.by_count_ = workspace.TakeZeroed<uint32_t>(size_t(largest) + 1);
    if (!sums.by_count_) return std::nullopt;
  }
  if (!sums.columns_ || !sums.window_columns_ || !sums.counts_ || !sums.multipliers_)
    return std::nullopt;
  for (int x = 0; x < width; ++x)
    sums.window_columns_[x] =
        std::min(x + sums.reach_, width - 1) - std::max(x - sums.reach_, 0) + 1;
  sums.UpdateCounts();
  return sums;
}

void ColumnSums::Sums(int32_t* out) const {
  SlidingSums(columns_ + 1, width_, 2 * reach_ + 1, out);
}

void ColumnSums::Means(int32_t* out) {
  Sums(out);
  if (!multipliers_current_) UpdateMultipliers();
  if (shift_ == MeanReciprocal::kNarrowShift) {
    NarrowMeans(multipliers_, width_, out);
  } else if (shift_ > 0) {
    WideMeans(multipliers_, shift_, width_, out);
  } else {
    for (int x = 0; x < width_; ++x) out[x] /= counts_[x];
  }
}

void ColumnSums::Add(const uint8_t* values) {
  AddBytes(columns(), values, width_);
}
void ColumnSums::Subtract(const uint8_t* values) {
  SubtractBytes(columns(), values, width_);
}
void ColumnSums::Replace(const uint8_t* leaving, const uint8_t* entering) {
  ReplaceBytes(columns(), leaving, entering, width_);
}

// Called only when the band's height changes (near the top and bottom).
void ColumnSums::UpdateCounts() {
  const int32_t rows = bottom_ - top_ + 1;
  const int32_t* __restrict columns = window_columns_;
  int32_t* __restrict counts = counts_;
  const int width = width_;  // a local: the stores cannot change it
  for (int x = 0; x < width; ++x) counts[x] = rows * columns[x];
  multipliers_current_ = false;
}

// The counts of a row change only near its ends, and the same counts recur
// from row to row, so few multipliers are divided out.
void ColumnSums::UpdateMultipliers() {
  FillMultipliers(counts_, width_, reach_, multipliers_,
                  [&](int32_t count) { return Multiplier(count); });
  multipliers_current_ = true;
}

uint32_t ColumnSums::Multiplier(int32_t count) {
  if (count <= 0 || shift_ == 0) return 0;
  if (!by_count_) return MeanReciprocal::Multiplier(count, shift_);
  uint32_t& cached = by_count_[count];
  if (cached == 0) cached = MeanReciprocal::Multiplier(count, shift_);
  return cached;
}

}  // namespace zentrova
