#include "extract/frontend/normalize_contrast.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "image/window_sums.h"
#include "image/vector_clones.h"

namespace zentrova {
namespace {

// A range of at most this many gray levels counts as flat.
constexpr int kFlatSpread = 8;
// Percentage of flat pixels that a usable capture may have.
constexpr int64_t kFlatPercentLimit = 35;

// |mean - source| of one row.
ZENTROVA_VECTOR_CLONES
void DeviationRow(const uint8_t* __restrict mean, const uint8_t* __restrict source, int width,
                  uint8_t* __restrict out) {
  for (int x = 0; x < width; ++x)
    out[x] = uint8_t(mean[x] > source[x] ? mean[x] - source[x] : source[x] - mean[x]);
}

// Rewrites one row of local means into its output row, from the source and
// the mean deviations; returns the number of flat pixels. Clamping the source to lo .. hi first
// makes the stretch give 0 at or below lo and 255 at or above hi, so every
// pixel takes the same steps.
ZENTROVA_VECTOR_CLONES
int StretchRow(uint8_t* row, const uint8_t* __restrict source, const int32_t* __restrict deviation,
               int width) {
  int flat = 0;
  for (int x = 0; x < width; ++x) {
    const int16_t v = row[x];
    const int16_t g = int16_t(deviation[x]);
    const int16_t lo = std::max<int16_t>(int16_t(v - g), 0);
    const int16_t hi = std::min<int16_t>(int16_t(v + g), 255);
    const int16_t spread = int16_t(hi - lo);
    const int16_t offset = std::clamp<int16_t>(int16_t(source[x] - lo), 0, spread);
    const uint16_t stretched = StretchQuotient(uint16_t(offset), uint16_t(spread));
    const bool is_flat = spread <= kFlatSpread;
    flat += is_flat;
    row[x] = is_flat ? source[x] : uint8_t(stretched);
  }
  return flat;
}

// Rows of |mean - source|, worked out once as each row enters the window and
// kept until it has left it. Entering rows of the mean image are still
// unchanged when they are read.
class DeviationRing {
 public:
  static std::optional<DeviationRing> New(const RowImage& mean, const RowImage& source, int half,
                                          Workspace& workspace) {
    DeviationRing ring(mean, source, std::min(2 * half + 2, mean.height()));
    std::optional<RowImage> rows = NewRowImage(mean.width(), ring.capacity_, workspace);
    if (!rows) return std::nullopt;
    ring.rows_.emplace(std::move(*rows));
    return ring;
  }
  const uint8_t* Row(int y) {
    for (; computed_ <= y; ++computed_)
      DeviationRow(mean_->Row(computed_), source_->Row(computed_), mean_->width(),
                   rows_->Row(computed_ % capacity_));
    return rows_->Row(y % capacity_);
  }

 private:
  DeviationRing(const RowImage& mean, const RowImage& source, int capacity)
      : mean_(&mean), source_(&source), capacity_(capacity) {}
  const RowImage* mean_;
  const RowImage* source_;
  int capacity_;
  int computed_ = 0;  // rows 0 .. computed_ - 1 are in the ring
  std::optional<RowImage> rows_;
};

}  // namespace

int NormalizeContrast(RowImage& local_mean, const RowImage& source,
                      const NormalizeContrastParameters& parameters, Workspace& workspace) {
  const int half_argument = parameters.half;
  const Workspace::Scope scope(workspace);
  const int width = local_mean.width();
  const int height = local_mean.height();
  if (width == 0 || height == 0) return 1;
  const int half = std::clamp(half_argument, 0, std::max(width, height));
  std::optional<DeviationRing> ring = DeviationRing::New(local_mean, source, half, workspace);
  std::optional<WindowSums> sums = WindowSums::Wide(width, height, {half}, 1, workspace);
  int32_t* const deviation = workspace.Take<int32_t>(size_t(width));
  if (!ring || !sums || !deviation) return 0;
  int64_t flat = 0;
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return ring->Row(i); });
    sums->Means(0, deviation);
    flat += StretchRow(local_mean.Row(y), source.Row(y), deviation, width);
  }
  return 100 * flat <= kFlatPercentLimit * width * height ? 1 : 0;
}

}  // namespace zentrova
