#include "extract/enhance/binarize_by_density.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "extract/extract_types.h"
#include "image/kernels/kernels.h"
#include "image/row_ring.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Windows of at most 255 pixels: all three sums from one 16-bit sweep. The
// rows enter the sums before they are overwritten; the row being written is
// copied first, so every output reads the image as it was.
void BinarizeWithNarrowSums(RowImage& gray, const RowImage& density, const RowImage& orientation,
                            int upper, int lower, const std::array<int, 3>& radii,
                            Workspace& workspace) {
  const int width = gray.width();
  const int height = gray.height();
  std::optional<WindowSums> sums = WindowSums::Narrow(width, height, radii, 3, 255, workspace);
  uint8_t* const old_row = workspace.Take<uint8_t>(size_t(width));
  if (!sums || !old_row) return;
  const uint16_t upper16 = uint16_t(std::clamp(upper, 0, 256));
  const uint16_t lower16 = uint16_t(std::clamp(lower, 0, 256));
  const kernels::BinarizeKernels& kernels = kernels::BestKernels().binarize;
  // The sums and counts stay where they are as the window moves.
  const kernels::DensityWindows<uint16_t> windows = {
      {sums->NarrowSums(0), sums->NarrowSums(1), sums->NarrowSums(2)},
      {sums->NarrowCounts(0), sums->NarrowCounts(1), sums->NarrowCounts(2)}};
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return gray.Row(i); });
    std::copy_n(gray.Row(y), width, old_row);
    kernels.by_density_narrow(gray.Row(y), old_row, density.Row(y), orientation.Row(y), windows,
                              width, upper16, lower16);
  }
}

}  // namespace

void BinarizeByDensity(RowImage& gray, const RowImage& density, const RowImage& orientation,
                       const BinarizeByDensityParameters& parameters, Workspace& workspace) {
  const int upper = parameters.upper;
  const int lower = parameters.lower;
  const int small_radius = parameters.small_radius;
  const int middle_radius = parameters.middle_radius;
  const int large_radius = parameters.large_radius;
  const Workspace::Scope scope(workspace);
  const int width = gray.width();
  const int height = gray.height();
  const std::array<int, 3> radii = {small_radius, middle_radius, large_radius};
  if (std::all_of(radii.begin(), radii.end(),
                  [&](int r) { return WindowSums::LargestWindow(width, height, r) <= 255; })) {
    BinarizeWithNarrowSums(gray, density, orientation, upper, lower, radii, workspace);
    return;
  }
  // The windows of row y reach from row y - r - 1 (leaving) to y + r
  // (entering); the ring keeps that span of the widest window.
  const int reach =
      std::clamp(std::max({small_radius, middle_radius, large_radius}), 0, std::max(width, height));
  std::optional<RowRing> source = RowRing::New(gray, 2 * reach + 2, workspace);
  std::optional<WindowSums> sums = WindowSums::Wide(width, height, radii, 3, workspace);
  // The window sums of the row, per window.
  int32_t* const rows = workspace.Take<int32_t>(3 * size_t(width));
  if (!source || !sums || !rows) return;
  kernels::DensityWindows<int32_t> windows;
  for (int i = 0; i < 3; ++i) {
    windows.sums[i] = rows + i * size_t(width);
    windows.counts[i] = sums->Counts(i);
  }
  const kernels::BinarizeKernels& kernels = kernels::BestKernels().binarize;
  const auto row_of = [&](int i) { return source->rows()[i]; };
  for (int y = 0; y < height; ++y) {
    source->FetchThrough(y + reach);
    sums->MoveTo(y, row_of);
    for (int i = 0; i < 3; ++i) sums->Sums(i, rows + i * size_t(width));
    kernels.by_density(gray.Row(y), source->rows()[y], density.Row(y), orientation.Row(y), windows,
                       width, upper, lower);
  }
}

}  // namespace zentrova
