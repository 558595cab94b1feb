/*
 * Turns the gray source into a binary target by weighing each pixel against two local means, a
 * small window's and a large one's. It first tries 16-bit window sums, whose kernel takes the sums
 * and multipliers directly. When that path declines, the wide path writes both means of a row into
 * 32-bit buffers and compares with those. Either way the sums slide down from row 0, so rows are
 * handled strictly in order.
 */
#include "extract/enhance/binarize_local_mean.h"

#include <memory>
#include <new>

#include "extract/extract_types.h"
#include "image/kernels/kernels.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Windows of at most 256 pixels: both means from one 16-bit sweep.
bool BinarizeWithNarrowSums(RowImage& target, const RowImage& source, const RowImage& orientation,
                            int small_radius, int large_radius, Workspace& workspace) {
  const int width = source.width();
  const int height = source.height();
  // The radius array has three places; the 0 only fills the last, and the count of 2 leaves it
  // out.
  std::optional<WindowSums> sums =
      WindowSums::Narrow(width, height, {small_radius, large_radius, 0}, 2, 255, workspace);
  // Declining here, before a row is written, leaves the target untouched for the wide path to
  // start on.
  if (!sums || !sums->MeanMultipliers(0)) return false;
  const kernels::BinarizeKernels& kernels = kernels::BestKernels().binarize;
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return source.Row(i); });
    kernels.by_narrow_means(target.Row(y), source.Row(y), orientation.Row(y), sums->NarrowSums(0),
                            sums->NarrowSums(1), sums->MeanMultipliers(0), sums->MeanMultipliers(1),
                            width);
  }
  return true;
}

}  // namespace

void BinarizeLocalMean(RowImage& target, const RowImage& source, const RowImage& orientation,
                       const BinarizeLocalMeanParameters& parameters, Workspace& workspace) {
  const int small_radius = parameters.small_radius;
  const int large_radius = parameters.large_radius;
  const Workspace::Scope scope(workspace);
  const int width = source.width();
  const int height = source.height();
  if (BinarizeWithNarrowSums(target, source, orientation, small_radius, large_radius, workspace))
    return;
  std::optional<WindowSums> sums =
      WindowSums::Wide(width, height, {small_radius, large_radius, 0}, 2, workspace);
  int32_t* const small_means = workspace.Take<int32_t>(size_t(width));
  int32_t* const large_means = workspace.Take<int32_t>(size_t(width));
  if (!sums || !small_means || !large_means) return;
  // Rows are read straight from the source while the target is being written, so the two must not
  // be the same image.
  const auto row_of = [&](int i) { return source.Row(i); };
  const kernels::BinarizeKernels& kernels = kernels::BestKernels().binarize;
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, row_of);
    sums->Means(0, small_means);
    sums->Means(1, large_means);
    kernels.by_means(target.Row(y), source.Row(y), orientation.Row(y), small_means, large_means,
                     width);
  }
}

}  // namespace zentrova
