#include "extract/enhance/oriented_mean.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "image/direction_kernels.h"
#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// Copies kept of the rows around the current one, each also kept a second
// time kRingSlots slots further on, and the pitch of every copy.
constexpr int kRingSlots = 2 * kMaxKernelReach + 1;
constexpr int kRingPitch = kernels::kOrientedMeanPitch;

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
  if (!HasDirectionKernel(code)) {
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

// The form for a pixel whose whole kernel lies in the image, over rows of
// any pixel type: the clipped form's sums with every tap inside, so the
// same value.
template <typename Pixel>
uint8_t InteriorMean(const Pixel* const* rows, int x, int y, int code) {
  if (!HasDirectionKernel(code)) {
    int32_t sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const Pixel* row = rows[y + dy];
      sum += int32_t(row[x - 1]) + int32_t(row[x]) + int32_t(row[x + 1]);
    }
    return uint8_t(sum / 9);
  }
  const DirectionKernel k = KernelForCode(code);
  int32_t sum = k.centre * int32_t(rows[y][x]);
  for (int i = 0; i < k.taps; ++i) {
    const int dy = k.dy[i];
    const int dx = k.dx[i];
    sum += k.weight[i] * (int32_t(rows[y + dy][x + dx]) + int32_t(rows[y - dy][x - dx]));
  }
  return uint8_t(sum / kKernelWeightSum);
}

}  // namespace

uint8_t OrientedMeanInterior(const uint8_t* const* rows, int x, int y, int code) {
  if (!HasDirectionKernel(code)) {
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

// The widest strip of columns a copy at the fixed pitch holds with its margins.
constexpr int kMaxStripWidth = kRingPitch - 2 * kMaxKernelReach;

// Strips of nearly equal width: each at least half kMaxStripWidth, far
// wider than the row kernel's narrowest row.
bool OrientedMeanPass::TakeStrips(int width, int height, Workspace& workspace) {
  const int count = (width + kMaxStripWidth - 1) / kMaxStripWidth;
  if (count > kMaxStrips) return true;  // the clipped form
  const int mask_rows = InsideRows(height) + 2 * kMaxKernelReach;
  for (int s = 0; s < count; ++s) {
    Strip& strip = strip_[s];
    strip.first = s * width / count;
    strip.width = (s + 1) * width / count - strip.first;
    const int after = kRingPitch - strip.width - kMaxKernelReach;
    std::optional<Plane<uint16_t>> ring =
        Plane<uint16_t>::New(strip.width, 2 * kRingSlots, kMaxKernelReach, after, workspace);
    std::optional<Plane<uint16_t>> inside =
        Plane<uint16_t>::New(strip.width, mask_rows, kMaxKernelReach, after, workspace);
    if (!ring || !inside) return false;
    strip.ring = std::move(*ring);
    strip.inside = std::move(*inside);
    // The mask is 1 over the strip and over the image's columns in its margins.
    const int left = std::min(strip.first, kMaxKernelReach);
    const int right = std::min(width - strip.first - strip.width, kMaxKernelReach);
    for (int row = 0; row < InsideRows(height); ++row)
      std::fill_n(strip.inside.Row(row + kMaxKernelReach) - left, left + strip.width + right,
                  uint16_t{1});
  }
  strips_ = count;
  pitch_ = kRingPitch;
  return true;
}

std::optional<OrientedMeanPass> OrientedMeanPass::New(RowImage& image, Workspace& workspace) {
  OrientedMeanPass pass;
  const int width = image.width();
  const int height = image.height();
  pass.image_ = &image;
  pass.kernels_ = &kernels::BestKernels().oriented_mean;
  if (width > kMaxStripWidth) {
    pass.pitch_ = width + 2 * kMaxKernelReach;
    pass.codes_ = workspace.Take<uint8_t>(size_t(width));
    pass.rows_ = workspace.Take<const uint16_t*>(size_t(height) + 2 * kMaxKernelReach);
    if (!pass.codes_ || !pass.rows_ || !pass.TakeStrips(width, height, workspace))
      return std::nullopt;
    if (pass.strips_ > 0) return pass;
    // Too wide for the strips: one copy at the image's own pitch.
  }
  pass.pitch_ = std::max(kRingPitch, width + 2 * kMaxKernelReach);
  const int after = pass.pitch_ - width - kMaxKernelReach;
  const int mask_rows = InsideRows(height) + 2 * kMaxKernelReach;
  if (!pass.codes_) pass.codes_ = workspace.Take<uint8_t>(size_t(width));
  std::optional<Plane<uint16_t>> ring =
      Plane<uint16_t>::New(width, 2 * kRingSlots, kMaxKernelReach, after, workspace);
  std::optional<Plane<uint16_t>> inside =
      Plane<uint16_t>::New(width, mask_rows, kMaxKernelReach, after, workspace);
  if (!pass.rows_)
    pass.rows_ = workspace.Take<const uint16_t*>(size_t(height) + 2 * kMaxKernelReach);
  if (!pass.codes_ || !ring || !inside || !pass.rows_) return std::nullopt;
  pass.ring_ = std::move(*ring);
  pass.inside_ = std::move(*inside);
  for (int row = 0; row < InsideRows(height); ++row)
    std::fill_n(pass.inside_.Row(row + kMaxKernelReach), width, uint16_t{1});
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
    if (strips_ > 0) {
      CopyRow(row, fetched_ % kRingSlots);
      continue;
    }
    uint16_t* const first = ring_.Row(fetched_ % kRingSlots);
    uint16_t* const second = first + size_t(kRingSlots) * ring_.stride();
    if (row >= 0 && row < height) {
      kernels_->widen_twice(image_->Row(row), width, first, second);
    } else {
      std::fill_n(first, width, uint16_t{0});
      std::fill_n(second, width, uint16_t{0});
    }
    rows_[size_t(fetched_)] = first;
  }
}

// Image row `row` (zeros for a row past the image) into both slots of every
// strip, with the image's columns in the strip's margins.
void OrientedMeanPass::CopyRow(int row, int slot) {
  const int width = image_->width();
  const bool in_image = row >= 0 && row < image_->height();
  for (int s = 0; s < strips_; ++s) {
    Strip& strip = strip_[s];
    const int left = std::min(strip.first, kMaxKernelReach);
    const int right = std::min(width - strip.first - strip.width, kMaxKernelReach);
    const int count = left + strip.width + right;
    uint16_t* const first = strip.ring.Row(slot) - left;
    uint16_t* const second = first + size_t(kRingSlots) * strip.ring.stride();
    if (in_image) {
      kernels_->widen_twice(image_->Row(row) + strip.first - left, count, first, second);
    } else {
      std::fill_n(first, count, uint16_t{0});
      std::fill_n(second, count, uint16_t{0});
    }
  }
}

void OrientedMeanPass::Write(int y) {
  FetchThrough(y + kMaxKernelReach);
  const int width = image_->width();
  const int height = image_->height();
  const uint8_t* const codes = codes_;
  uint8_t* const out = image_->Row(y);
  if (strips_ > 0) {
    // Each strip as a row of its own, its margins holding the columns on
    // either side: a kernel reaches past the image only at the image's edges.
    const bool interior_row = y >= kMaxKernelReach && y < height - kMaxKernelReach;
    for (int s = 0; s < strips_; ++s) {
      const Strip& strip = strip_[s];
      const uint16_t* const centre = strip.ring.Row(y % kRingSlots + kMaxKernelReach);
      const uint16_t* const inside = strip.inside.Row(FirstMaskRow(y, height) + kMaxKernelReach);
      const bool left_edge = strip.first == 0;
      const bool right_edge = strip.first + strip.width == width;
      const int begin = interior_row && left_edge ? kMaxKernelReach : 0;
      const int end =
          interior_row ? std::max(begin, strip.width - (right_edge ? kMaxKernelReach : 0)) : 0;
      kernels_->write_row({centre, inside, codes + strip.first, out + strip.first}, begin, end,
                          strip.width);
    }
    return;
  }
  if (pitch_ != kRingPitch || width < kernels::kOrientedMeanGroup) {
    // Rows wider than the row kernel's layout: pixel by pixel, the clipped
    // form only where a kernel can reach past the image.
    const uint16_t* const* rows = rows_ + kMaxKernelReach;
    const bool interior_row = y >= kMaxKernelReach && y < height - kMaxKernelReach;
    for (int x = 0; x < width; ++x) {
      if (codes[x] == kKeepPixel) continue;
      const bool interior = interior_row && x >= kMaxKernelReach && x < width - kMaxKernelReach;
      out[x] = interior ? InteriorMean(rows, x, y, codes[x])
                        : ClippedMean(rows, width, height, x, y, codes[x]);
    }
    return;
  }
  // Slots y % kRingSlots onwards hold rows y - 6 .. y + 6 one after another.
  const uint16_t* const centre = ring_.Row(y % kRingSlots + kMaxKernelReach);
  const uint16_t* const inside = inside_.Row(FirstMaskRow(y, height) + kMaxKernelReach);
  // Columns begin .. end - 1 of an interior row reach no cell past the image.
  const bool interior_row = y >= kMaxKernelReach && y < height - kMaxKernelReach;
  const int begin = interior_row ? kMaxKernelReach : 0;
  const int end = interior_row ? std::max(begin, width - kMaxKernelReach) : 0;
  kernels_->write_row({centre, inside, codes, out}, begin, end, width);
}

uint8_t OrientedMean(const RowImage& source, int x, int y, int code) {
  return OrientedMean(source.rows(), source.width(), source.height(), x, y, code);
}

}  // namespace zentrova
