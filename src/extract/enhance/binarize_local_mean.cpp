#include "extract/enhance/binarize_local_mean.h"

#include <memory>
#include <new>

#include "extract/extract_types.h"
#include "image/vector_clones.h"
#include "image/window_sums.h"

namespace zentrova {
namespace {

// One target row: white where the source reaches the threshold halfway
// between the two means, or where the pixel is background.
ZENTROVA_VECTOR_CLONES
void WriteRow(uint8_t* __restrict out, const uint8_t* __restrict in,
              const uint8_t* __restrict codes, const int32_t* __restrict small_means,
              const int32_t* __restrict large_means, int width) {
  for (int x = 0; x < width; ++x) {
    // Means are never negative, so the halving is a shift.
    const int32_t threshold = (small_means[x] + large_means[x]) >> 1;
    const uint8_t white = uint8_t((codes[x] >> 7) | (in[x] >= threshold ? 1 : 0));
    out[x] = uint8_t(0 - white);
  }
}

// The same row from 16-bit window sums and the multipliers of their counts.
ZENTROVA_VECTOR_CLONES
void WriteNarrowRow(uint8_t* __restrict out, const uint8_t* __restrict in,
                    const uint8_t* __restrict codes, WindowSums& sums, int width) {
  const uint16_t* __restrict small_sums = sums.NarrowSums(0);
  const uint16_t* __restrict large_sums = sums.NarrowSums(1);
  const uint32_t* __restrict small_multipliers = sums.MeanMultipliers(0);
  const uint32_t* __restrict large_multipliers = sums.MeanMultipliers(1);
  for (int x = 0; x < width; ++x) {
    const uint32_t small_mean =
        (uint32_t{small_sums[x]} * small_multipliers[x]) >> MeanReciprocal::kNarrowShift;
    const uint32_t large_mean =
        (uint32_t{large_sums[x]} * large_multipliers[x]) >> MeanReciprocal::kNarrowShift;
    const uint32_t threshold = (small_mean + large_mean) >> 1;
    const uint8_t white = uint8_t((codes[x] >> 7) | (in[x] >= threshold ? 1 : 0));
    out[x] = uint8_t(0 - white);
  }
}

// Windows of at most 256 pixels: both means from one 16-bit sweep.
bool BinarizeWithNarrowSums(RowImage& target, const RowImage& source, const RowImage& orientation,
                            int small_radius, int large_radius, Workspace& workspace) {
  const int width = source.width();
  const int height = source.height();
  std::optional<WindowSums> sums =
      WindowSums::Narrow(width, height, {small_radius, large_radius, 0}, 2, 255, workspace);
  if (!sums || !sums->MeanMultipliers(0)) return false;
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, [&](int i) { return source.Row(i); });
    WriteNarrowRow(target.Row(y), source.Row(y), orientation.Row(y), *sums, width);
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
  const auto row_of = [&](int i) { return source.Row(i); };
  for (int y = 0; y < height; ++y) {
    sums->MoveTo(y, row_of);
    sums->Means(0, small_means);
    sums->Means(1, large_means);
    WriteRow(target.Row(y), source.Row(y), orientation.Row(y), small_means, large_means, width);
  }
}

}  // namespace zentrova
