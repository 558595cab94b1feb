#include "extract/frontend/normalize_contrast.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "image/kernels/kernels.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// A range of at most this many gray levels counts as flat.
constexpr int kFlatSpread = 8;
// Percentage of flat pixels that a usable capture may have.
constexpr int64_t kFlatPercentLimit = 35;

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
      kernels_.deviation_row(mean_->Row(computed_), source_->Row(computed_), mean_->width(),
                             rows_->Row(computed_ % capacity_));
    return rows_->Row(y % capacity_);
  }

 private:
  DeviationRing(const RowImage& mean, const RowImage& source, int capacity)
      : mean_(&mean), source_(&source), capacity_(capacity) {}
  const RowImage* mean_;
  const RowImage* source_;
  int capacity_;
  const kernels::ContrastKernels& kernels_ = kernels::BestKernels().contrast;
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
  const kernels::ContrastKernels& kernels = kernels::BestKernels().contrast;
  int64_t flat = 0;
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return ring->Row(i); });
    sums->Means(0, deviation);
    flat += kernels.stretch_row(local_mean.Row(y), source.Row(y), deviation, width, kFlatSpread);
  }
  return 100 * flat <= kFlatPercentLimit * width * height ? 1 : 0;
}

}  // namespace zentrova
