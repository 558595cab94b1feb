#include "extract/enhance/binarize_by_density.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "extract/extract_types.h"
#include "image/row_ring.h"
#include "image/vector_clones.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// Window sums and pixel counts of one row for the three window sizes.
struct RowWindows {
  std::array<int32_t*, 3> sums;
  std::array<const int32_t*, 3> counts;
};

// One output row. A pixel is below the truncated mean sum / count of its
// window exactly when (pixel + 1) x count <= sum, so no mean is divided out.
// Background pixels keep their old value.
ZENTROVA_VECTOR_CLONES
void WriteRow(uint8_t* __restrict out, const uint8_t* __restrict old_values,
              const uint8_t* __restrict steer, const uint8_t* __restrict codes,
              const RowWindows& windows, int width, int upper, int lower) {
  const int32_t* __restrict small_sums = windows.sums[0];
  const int32_t* __restrict middle_sums = windows.sums[1];
  const int32_t* __restrict large_sums = windows.sums[2];
  const int32_t* __restrict small_counts = windows.counts[0];
  const int32_t* __restrict middle_counts = windows.counts[1];
  const int32_t* __restrict large_counts = windows.counts[2];
  for (int x = 0; x < width; ++x) {
    // Every candidate is loaded, so that the choice is a select on vectors.
    const int32_t sums[3] = {small_sums[x], middle_sums[x], large_sums[x]};
    const int32_t counts[3] = {small_counts[x], middle_counts[x], large_counts[x]};
    const int d = steer[x];
    const int32_t sum = d >= upper ? sums[0] : d >= lower ? sums[1] : sums[2];
    const int32_t count = d >= upper ? counts[0] : d >= lower ? counts[1] : counts[2];
    const int32_t old = old_values[x];
    const uint8_t binary = (old + 1) * count <= sum ? 0 : 255;
    out[x] = (codes[x] & kBackgroundBit) ? old_values[x] : binary;
  }
}

// The same row from 16-bit window sums and counts, for windows of at most
// 255 pixels: (pixel + 1) x count is then at most 256 x 255 and every
// comparison fits 16-bit lanes. upper and lower are clamped to 0 .. 256,
// which leaves every comparison with a byte the same.
ZENTROVA_VECTOR_CLONES
void WriteNarrowRow(uint8_t* __restrict out, const uint8_t* __restrict old_values,
                    const uint8_t* __restrict steer, const uint8_t* __restrict codes,
                    const WindowSums& windows, int width, uint16_t upper, uint16_t lower) {
  const uint16_t* __restrict small_sums = windows.NarrowSums(0);
  const uint16_t* __restrict middle_sums = windows.NarrowSums(1);
  const uint16_t* __restrict large_sums = windows.NarrowSums(2);
  const uint16_t* __restrict small_counts = windows.NarrowCounts(0);
  const uint16_t* __restrict middle_counts = windows.NarrowCounts(1);
  const uint16_t* __restrict large_counts = windows.NarrowCounts(2);
  for (int x = 0; x < width; ++x) {
    // Every candidate is loaded, so that the choice is a select on vectors.
    const uint16_t sums[3] = {small_sums[x], middle_sums[x], large_sums[x]};
    const uint16_t counts[3] = {small_counts[x], middle_counts[x], large_counts[x]};
    const uint16_t d = steer[x];
    const uint16_t sum = d >= upper ? sums[0] : d >= lower ? sums[1] : sums[2];
    const uint16_t count = d >= upper ? counts[0] : d >= lower ? counts[1] : counts[2];
    const uint16_t limit = uint16_t((old_values[x] + 1) * count);
    const uint8_t binary = limit <= sum ? 0 : 255;
    out[x] = (codes[x] & kBackgroundBit) ? old_values[x] : binary;
  }
}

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
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return gray.Row(i); });
    std::copy_n(gray.Row(y), width, old_row);
    WriteNarrowRow(gray.Row(y), old_row, density.Row(y), orientation.Row(y), *sums, width, upper16,
                   lower16);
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
  if (std::all_of(radii.begin(), radii.end(), [&](int r) {
        return WindowSums::LargestWindow(width, height, r) <= 255;
      })) {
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
  RowWindows windows;
  for (int i = 0; i < 3; ++i) {
    windows.sums[i] = rows + i * size_t(width);
    windows.counts[i] = sums->Counts(i);
  }
  const auto row_of = [&](int i) { return source->rows()[i]; };
  for (int y = 0; y < height; ++y) {
    source->FetchThrough(y + reach);
    sums->MoveTo(y, row_of);
    for (int i = 0; i < 3; ++i) sums->Sums(i, windows.sums[i]);
    WriteRow(gray.Row(y), source->rows()[y], density.Row(y), orientation.Row(y), windows, width,
             upper, lower);
  }
}

}  // namespace zentrova
