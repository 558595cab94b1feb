/*
 * Recomputes direction codes and smoothing levels row by row from difference sums over the gray
 * image. For each row the window supplies energies, EnergyRow turns them into codes and
 * coherences, and these are merged into the orientation and density bytes. SmoothingLevel is
 * evaluated once per possible coherence, and StepsOf condenses that table for the row kernel.
 * Levels near listed points are cleared after the merge, which would otherwise set them again.
 */
#include "extract/enhance/refresh_orientation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "extract/enhance/difference_orientation_row.h"
#include "extract/enhance/difference_window.h"
#include "extract/enhance/smooth_by_level.h"
#include "extract/frontend/near_listed_point.h"
#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// Pixels this close to a singular point of the front end are not smoothed.
constexpr int kSingularClearance = 16;

// Whether some listed point lies fewer than `radius` rows from row y: only
// then can a pixel of the row lie within `radius` of one.
bool RowNearListedPoint(int radius, int y, const SingularList& list) {
  // A count outside the array is cut to its bounds, so a negative one means no points.
  const int count = std::clamp(list.count, 0, int(list.points.size()));
  for (int i = 0; i < count; ++i)
    if (std::abs(int64_t{list.points[i].y} - y) < radius) return true;
  return false;
}

using kernels::LevelSteps;

// Describes a level table by the coherences at which it climbs; a rise of two at f enters f twice.
// The default parameters climb at 22, 24, 27 and 29. A drop clears rising, because climbs alone
// cannot express it.
LevelSteps StepsOf(const std::array<uint8_t, 256>& level_of) {
  LevelSteps steps;
  steps.base = level_of[0];
  size_t k = 0;
  for (size_t f = 1; f < level_of.size(); ++f) {
    if (level_of[f] < level_of[f - 1]) steps.rising = false;
    for (int up = level_of[f] - level_of[f - 1]; up > 0 && k < steps.at.size(); --up, ++k) {
      steps.at[k] = uint8_t(f);
      steps.weight[k] = 1;
    }
  }
  return steps;
}

}  // namespace

// Counts the steps by one division instead of a loop. With upper 30, lower 20, base 0 and span 4,
// coherence 25 gives n = 20 and level (20 - 5) / 10 + 1 = 2. A step of zero or less leaves base,
// which also avoids dividing by zero.
int SmoothingLevel(int coherence, int upper, int lower, int base, int span) {
  const int64_t step = int64_t{upper} - lower;
  const int64_t clipped = std::min(coherence, upper);
  const int64_t n = clipped < lower ? 0 : span * (clipped - lower);
  const int64_t half_step = step / 2;
  int64_t level = base;
  if (step > 0 && n >= half_step) level += (n - half_step) / step + 1;
  return int(std::clamp<int64_t>(level, 0, kSmoothingLevelMask));
}

void RefreshOrientation(const RowImage& gray, RowImage& density, RowImage& orientation,
                        const SingularList& singular,
                        const RefreshOrientationParameters& parameters, RowImage& flat,
                        Workspace& workspace) {
  const int upper = parameters.upper;
  const int lower = parameters.lower;
  const int base = parameters.base;
  const int span = parameters.span;
  const Workspace::Scope scope(workspace);
  const int width = gray.width();
  const int height = gray.height();
  // A half-width equal to the longer side already covers the image from every pixel, so a larger
  // one adds nothing.
  const int half = std::clamp(parameters.half, 0, std::max(width, height));
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half, workspace);
  std::optional<EnergyRow> energies = EnergyRow::New(width, workspace);
  // The codes and coherences of one row.
  uint8_t* const fresh = workspace.Take<uint8_t>(2 * size_t(width));
  // No image has been written yet, so a shortage leaves all of them as they were.
  if (!window || !energies || !fresh) return;
  uint8_t* const fresh_codes = fresh;
  uint8_t* const coherence = fresh + width;
  // The level of every coherence in 0..255, worked out once for the call.
  std::array<uint8_t, 256> level_of{};
  for (int f = 0; f < int(level_of.size()); ++f)
    level_of[size_t(f)] = uint8_t(SmoothingLevel(f, upper, lower, base, span));
  const LevelSteps steps = StepsOf(level_of);
  const kernels::LevelKernels& kernels = kernels::BestKernels().level;
  for (int y = 0; y < height; ++y) {
    window->MoveTo(y, gray.rows());
    window->RowEnergies(energies->planes());
    energies->TakeEnergies(window->LargestSum());
    energies->MarkFlat(flat.Row(y));
    energies->CodesAndCoherence(fresh_codes, coherence, -1);
    uint8_t* codes = orientation.Row(y);
    uint8_t* levels = density.Row(y);
    if (steps.rising) {
      kernels.merge_levels(codes, levels, fresh_codes, coherence, steps, width);
    } else {
      for (int x = 0; x < width; ++x) {
        const bool background = (codes[x] & kBackgroundBit) != 0;
        codes[x] = uint8_t((codes[x] & kBackgroundBit) | fresh_codes[x]);
        // The old level goes even at background pixels, which therefore end at level 0.
        levels[x] &= uint8_t(~kSmoothingLevelMask);
        if (!background) levels[x] |= level_of[coherence[x]];
      }
    }
    // Foreground pixels near a listed point keep level 0.
    if (!RowNearListedPoint(kSingularClearance, y, singular)) continue;
    for (int x = 0; x < width; ++x) {
      if (NearListedPoint(kSingularClearance, y, x, singular))
        levels[x] &= uint8_t(~kSmoothingLevelMask);
    }
  }
}

}  // namespace zentrova
