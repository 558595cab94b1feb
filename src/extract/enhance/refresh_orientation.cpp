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

namespace zentrova {
namespace {

// Pixels this close to a singular point of the front end are not smoothed.
constexpr int kSingularClearance = 16;

// Whether some listed point lies fewer than `radius` rows from row y: only
// then can a pixel of the row lie within `radius` of one.
bool RowNearListedPoint(int radius, int y, const SingularList& list) {
  const int count = std::clamp(list.count, 0, int(list.points.size()));
  for (int i = 0; i < count; ++i)
    if (std::abs(int64_t{list.points[i].y} - y) < radius) return true;
  return false;
}

}  // namespace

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
                        const SingularList& singular, int half, int upper, int lower, int base,
                        int span, RowImage& flat) {
  const int width = gray.width();
  const int height = gray.height();
  half = std::clamp(half, 0, std::max(width, height));
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half);
  std::optional<EnergyRow> energies = EnergyRow::New(width);
  // The codes and coherences of one row.
  std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[2 * size_t(width)]);
  if (!window || !energies || !fresh) return;
  uint8_t* const fresh_codes = fresh.get();
  uint8_t* const coherence = fresh.get() + width;
  // The level of every coherence in 0..255, worked out once for the call.
  std::array<uint8_t, 256> level_of{};
  for (int f = 0; f < int(level_of.size()); ++f)
    level_of[size_t(f)] = uint8_t(SmoothingLevel(f, upper, lower, base, span));
  for (int y = 0; y < height; ++y) {
    window->MoveTo(y, gray.rows());
    window->RowSums(energies->planes());
    energies->ToEnergies();
    energies->MarkFlat(flat.Row(y));
    energies->CodesAndCoherence(fresh_codes, coherence, -1);
    uint8_t* codes = orientation.Row(y);
    uint8_t* levels = density.Row(y);
    const bool near_row = RowNearListedPoint(kSingularClearance, y, singular);
    for (int x = 0; x < width; ++x) {
      const bool background = (codes[x] & kBackgroundBit) != 0;
      codes[x] = uint8_t((codes[x] & kBackgroundBit) | fresh_codes[x]);
      levels[x] &= uint8_t(~kSmoothingLevelMask);
      if (background || (near_row && NearListedPoint(kSingularClearance, y, x, singular))) continue;
      levels[x] |= level_of[coherence[x]];
    }
  }
}

}  // namespace zentrova
