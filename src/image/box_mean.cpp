#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "image/kernels/kernels.h"
#include "image/neighbourhood_filters.h"
#include "image/row_ring.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Truncated quotients s / n of window sums 0 <= s <= 255 n for n <= 16384,
// as (s m) >> k with a 32-bit multiplier, which vector units multiply:
// with 255 n^2 < 2^k and m = 2^k / n + 1, the excess s (m n - 2^k) / (n 2^k)
// < 255 n / 2^k < 1 / n never carries s / n over the next whole number.
class WindowDivisor {
 public:
  static constexpr int64_t kMaxCount = 16384;
  explicit WindowDivisor(int64_t count) {
    while ((uint64_t{1} << shift_) <= uint64_t(255 * count * count)) ++shift_;
    multiplier_ = uint32_t((uint64_t{1} << shift_) / uint64_t(count) + 1);
  }
  uint8_t operator()(uint32_t sum) const {
    return uint8_t((uint64_t{sum} * multiplier_) >> shift_);
  }

 private:
  int shift_ = 0;
  uint32_t multiplier_ = 0;
};

void AddRow(int32_t* __restrict column_sums, const uint8_t* __restrict row, int width) {
  for (int x = 0; x < width; ++x) column_sums[x] += row[x];
}

void SubtractRow(int32_t* __restrict column_sums, const uint8_t* __restrict row, int width) {
  for (int x = 0; x < width; ++x) column_sums[x] -= row[x];
}

// Writes one output row from the column sums of its clipped window of
// window_rows rows. prefix (width + 1 entries) receives the running totals of
// the column sums, so that every window sum is the difference of two of them.
void WriteRowMeans(uint8_t* __restrict out, const int32_t* __restrict column_sums,
                   int64_t* __restrict prefix, int64_t width, int64_t radius, int64_t window_rows) {
  prefix[0] = 0;
  for (int64_t x = 0; x < width; ++x) prefix[x + 1] = prefix[x] + column_sums[x];
  const auto clipped = [&](int64_t x) {
    const int64_t first = std::max(x - radius, int64_t{0});
    const int64_t last = std::min(x + radius, width - 1);
    out[x] = uint8_t((prefix[last + 1] - prefix[first]) / (window_rows * (last - first + 1)));
  };
  // Columns radius .. width - 1 - radius see the whole window.
  const int64_t middle_begin = std::min(radius, width);
  const int64_t middle_end = std::max(middle_begin, width - radius);
  for (int64_t x = 0; x < middle_begin; ++x) clipped(x);
  const int64_t count = window_rows * (2 * radius + 1);
  if (count <= WindowDivisor::kMaxCount) {
    const WindowDivisor full(count);
    for (int64_t x = middle_begin; x < middle_end; ++x)
      out[x] = full(uint32_t(prefix[x + radius + 1] - prefix[x - radius]));
  } else {
    for (int64_t x = middle_begin; x < middle_end; ++x)
      out[x] = uint8_t((prefix[x + radius + 1] - prefix[x - radius]) / count);
  }
  for (int64_t x = middle_end; x < width; ++x) clipped(x);
}

// Windows whose sums outgrow 32 bits (images of millions of pixels): 64-bit
// running totals across each row. Rows enter the ring of copies (and the
// column sums) before they are overwritten and leave it when the window has
// passed them, so every output reads the image as it was.
void BoxMeanOfLargeWindows(RowImage& image, int64_t radius, Workspace& workspace) {
  const int width = image.width();
  const int height = image.height();
  const int64_t window_height = std::min(2 * radius + 1, int64_t{height});
  // Column sums are 32-bit: refuse (leave the image) if a column could overflow.
  if (window_height > std::numeric_limits<int32_t>::max() / 255) return;
  const int ring_size = int(window_height) + 1;
  std::optional<RowImage> ring = NewRowImage(width, ring_size, workspace);
  int32_t* const column_sums = workspace.TakeZeroed<int32_t>(size_t(width));
  int64_t* const prefix = workspace.Take<int64_t>(size_t(width) + 1);
  if (!ring || !column_sums || !prefix) return;

  auto enter = [&](int64_t y) {
    uint8_t* copy = ring->Row(int(y % ring_size));
    std::copy_n(image.Row(int(y)), width, copy);
    AddRow(column_sums, copy, width);
  };
  for (int64_t y = 0; y <= std::min(radius, int64_t{height} - 1); ++y) enter(y);
  for (int64_t y = 0; y < height; ++y) {
    const int64_t rows =
        std::min(y + radius, int64_t{height} - 1) - std::max(y - radius, int64_t{0}) + 1;
    WriteRowMeans(image.Row(int(y)), column_sums, prefix, width, radius, rows);
    if (y - radius >= 0) SubtractRow(column_sums, ring->Row(int((y - radius) % ring_size)), width);
    if (y + radius + 1 < height) enter(y + radius + 1);
  }
}

// Windows of at most 256 pixels, in 16-bit sums of row sums: each row is
// summed across as it enters, before the pass overwrites it, so no copies
// of the image are needed. False when the window is too large.
bool BoxMeanOfNarrowWindows(RowImage& image, int radius, Workspace& workspace) {
  const int width = image.width();
  const int height = image.height();
  if (WindowSums::LargestWindow(width, height, radius) > MeanReciprocal::kNarrowLimit) return false;
  std::optional<WindowSums> sums = WindowSums::Narrow(width, height, {radius}, 1, 255, workspace);
  if (!sums || !sums->MeanMultipliers(0)) return true;
  const kernels::WindowKernels& kernels = kernels::BestKernels().window;
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return image.Row(i); });
    kernels.store_narrow_means(image.Row(y), sums->NarrowSums(0), sums->MeanMultipliers(0),
                               width);
  }
  return true;
}

}  // namespace

// The entering row of each window is still unchanged in the image; the ring
// of copies keeps the rows until they leave it, so every output reads the
// image as it was.
void BoxMean(RowImage& image, int radius_argument, Workspace& workspace) {
  if (radius_argument <= 0 || image.empty()) return;
  const Workspace::Scope scope(workspace);
  const int width = image.width();
  const int height = image.height();
  // A window reaching past both edges clips to the whole row or column, so a
  // radius beyond the image's size acts as that size.
  const int radius = std::min(radius_argument, std::max(width, height));
  if (BoxMeanOfNarrowWindows(image, radius, workspace)) return;
  std::optional<WindowSums> sums = WindowSums::Wide(width, height, {radius}, 1, workspace);
  if (!sums) {
    BoxMeanOfLargeWindows(image, radius, workspace);
    return;
  }
  std::optional<RowRing> ring = RowRing::New(image, 2 * radius + 2, workspace);
  int32_t* const means = workspace.Take<int32_t>(size_t(width));
  if (!ring || !means) return;
  const kernels::WindowKernels& kernels = kernels::BestKernels().window;
  for (int y = 0; y < height; ++y) {
    ring->FetchThrough(y + radius);
    sums->MoveTo(y, [&](int i) { return ring->Row(i); });
    sums->Means(0, means);
    kernels.store_means(image.Row(y), means, width);
  }
}

}  // namespace zentrova
