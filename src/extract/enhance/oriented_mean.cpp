#include "extract/enhance/oriented_mean.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "extract/enhance/direction_kernels.h"

namespace zentrova {
namespace {

bool HasKernel(int code) {
  return code >= 0 && code < kDirectionCodes;
}

// Copies kept of the rows around the current one, each also kept a second
// time kRingSlots slots further on, and the pitch of every copy.
constexpr int kRingSlots = 2 * kMaxKernelReach + 1;
constexpr int kRingPitch = 320;

// The means of pixels x0 .. x1 - 1 of a row with the kernel of one code.
// centre points at the row's pixel 0 in rows laid out at kRingPitch with
// zeros past the image, inside at the same cell of the mask (1 inside the
// image, 0 past it). Unless Clipped, every cell the kernel reaches lies in
// the image and the weight total is kKernelWeightSum; otherwise the total is
// the kernel applied to the mask.
template <int Code, bool Clipped, size_t... Tap>
void KernelRunOf(const uint8_t* centre, const uint8_t* inside, int x0, int x1,
                 uint8_t* __restrict out, std::index_sequence<Tap...>) {
  constexpr DirectionKernel k = KernelForCode(Code);
  constexpr std::ptrdiff_t offset[] = {std::ptrdiff_t{k.dy[Tap]} * kRingPitch + k.dx[Tap]...};
  const auto apply = [&k, &offset](const uint8_t* cell) {
    uint32_t sum = uint32_t(k.centre) * cell[0];
    ((sum += uint32_t(k.weight[Tap]) * uint32_t(cell[offset[Tap]] + cell[-offset[Tap]])), ...);
    return sum;
  };
  for (int x = x0; x < x1; ++x) {
    const uint32_t total = Clipped ? apply(inside + x) : uint32_t(kKernelWeightSum);
    out[x] = uint8_t(apply(centre + x) / total);
  }
}

template <bool Clipped, int Code>
void KernelRun(const uint8_t* centre, const uint8_t* inside, int x0, int x1, uint8_t* out) {
  KernelRunOf<Code, Clipped>(centre, inside, x0, x1, out,
                             std::make_index_sequence<kKernelTapCount[Code]>{});
}

// The same for pixels without a direction: the 3 x 3 mean.
template <bool Clipped>
void NeighbourhoodRun(const uint8_t* centre, const uint8_t* inside, int x0, int x1,
                      uint8_t* __restrict out) {
  const auto sum3x3 = [](const uint8_t* cell) {
    const uint8_t* const above = cell - kRingPitch;
    const uint8_t* const below = cell + kRingPitch;
    return uint32_t(above[-1] + above[0] + above[1] + cell[-1] + cell[0] + cell[1] + below[-1] +
                    below[0] + below[1]);
  };
  for (int x = x0; x < x1; ++x)
    out[x] = uint8_t(sum3x3(centre + x) / (Clipped ? sum3x3(inside + x) : 9u));
}

using RunFunction = void (*)(const uint8_t* centre, const uint8_t* inside, int x0, int x1,
                             uint8_t* out);

template <bool Clipped, size_t... Code>
constexpr std::array<RunFunction, kDirectionCodes> MakeKernelRuns(std::index_sequence<Code...>) {
  return {&KernelRun<Clipped, int(Code)>...};
}

// One run function per direction code, for the interior and for the border.
constexpr std::array<RunFunction, kDirectionCodes> kInteriorRuns =
    MakeKernelRuns<false>(std::make_index_sequence<kDirectionCodes>{});
constexpr std::array<RunFunction, kDirectionCodes> kBorderRuns =
    MakeKernelRuns<true>(std::make_index_sequence<kDirectionCodes>{});

// The means of pixels from .. to - 1 of a row, run by run of equal codes.
template <bool Clipped>
void MeansOfRuns(const uint8_t* centre, const uint8_t* inside, int from, int to,
                 const uint8_t* codes, uint8_t* out) {
  const std::array<RunFunction, kDirectionCodes>& runs = Clipped ? kBorderRuns : kInteriorRuns;
  for (int x = from; x < to;) {
    const uint8_t code = codes[x];
    int run_end = x + 1;
    while (run_end < to && codes[run_end] == code) ++run_end;
    if (HasKernel(code)) {
      runs[code](centre, inside, x, run_end, out);
    } else if (code != kKeepPixel) {
      NeighbourhoodRun<Clipped>(centre, inside, x, run_end, out);
    }
    x = run_end;
  }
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
  const auto inside = [&](int cx, int cy) {
    return cx >= 0 && cy >= 0 && cx < width && cy < height;
  };
  if (!HasKernel(code)) {
    int32_t sum = 0;
    int32_t count = 0;
    for (int cy = y - 1; cy <= y + 1; ++cy) {
      for (int cx = x - 1; cx <= x + 1; ++cx) {
        if (!inside(cx, cy)) continue;
        sum += rows[cy][cx];
        ++count;
      }
    }
    return uint8_t(sum / count);
  }
  const DirectionKernel k = KernelForCode(code);
  int32_t sum = k.centre * rows[y][x];
  int32_t total = k.centre;
  for (int i = 0; i < k.taps; ++i) {
    const int dy = k.dy[i];
    const int dx = k.dx[i];
    if (inside(x + dx, y + dy)) {
      sum += k.weight[i] * rows[y + dy][x + dx];
      total += k.weight[i];
    }
    if (inside(x - dx, y - dy)) {
      sum += k.weight[i] * rows[y - dy][x - dx];
      total += k.weight[i];
    }
  }
  return uint8_t(sum / total);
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
  pass.ring_.reset(new (std::nothrow) uint8_t[2 * kRingSlots * pitch]());
  pass.inside_.reset(new (std::nothrow) uint8_t[mask_rows * pitch]());
  pass.rows_.reset(new (std::nothrow) const uint8_t*[size_t(height) + 2 * kMaxKernelReach]);
  if (!pass.codes_ || !pass.ring_ || !pass.inside_ || !pass.rows_) return std::nullopt;
  for (int row = 0; row < InsideRows(height); ++row)
    std::fill_n(pass.inside_.get() + size_t(row + kMaxKernelReach) * pitch + kMaxKernelReach, width,
                uint8_t{1});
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
    uint8_t* const first = Slot(fetched_ % kRingSlots) + kMaxKernelReach;
    uint8_t* const second = first + size_t(kRingSlots) * size_t(pitch_);
    if (row >= 0 && row < height) {
      std::copy_n(image_->Row(row), width, first);
    } else {
      std::fill_n(first, width, uint8_t{0});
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
  if (pitch_ != kRingPitch) {
    const uint8_t* const* rows = rows_.get() + kMaxKernelReach;
    for (int x = 0; x < width; ++x)
      if (codes[x] != kKeepPixel) out[x] = OrientedMeanClipped(rows, width, height, x, y, codes[x]);
    return;
  }
  // Slots y % kRingSlots onwards hold rows y - 6 .. y + 6 one after another.
  const uint8_t* const centre = Slot(y % kRingSlots + kMaxKernelReach) + kMaxKernelReach;
  const uint8_t* const inside = inside_.get() +
                                size_t(FirstMaskRow(y, height) + kMaxKernelReach) * kRingPitch +
                                kMaxKernelReach;
  // Columns begin .. end - 1 of an interior row reach no cell past the image.
  const bool interior_row = y >= kMaxKernelReach && y < height - kMaxKernelReach;
  const int begin = interior_row ? std::min(kMaxKernelReach, width) : width;
  const int end = std::max(begin, width - kMaxKernelReach);
  MeansOfRuns<true>(centre, inside, 0, begin, codes, out);
  MeansOfRuns<false>(centre, inside, begin, end, codes, out);
  MeansOfRuns<true>(centre, inside, end, width, codes, out);
}

uint8_t OrientedMean(const RowImage& source, int x, int y, int code) {
  return OrientedMean(source.rows(), source.width(), source.height(), x, y, code);
}

}  // namespace zentrova
