#include "extract/frontend/pixel_orientation.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/difference_orientation.h"
#include "extract/enhance/difference_window.h"
#include "extract/extract_types.h"

namespace zentrova {
namespace {

// Below this largest energy a window holds too little signal for its
// coherence to mean anything.
constexpr int64_t kWeakEnergy = 31250;

int PixelCoherence(const OrientationEstimate& estimate) {
  if (estimate.largest <= kWeakEnergy) return 255;
  return DirectionCoherence(estimate);
}

// 0 (the four energies equal) .. 63 (strongly directional).
int Anisotropy(const DifferenceSums& energy) {
  const EnergySpread spread = SpreadOfEnergies(energy);
  const int64_t t = spread.deviation / 4 * 160;
  if (spread.mean >= 1) {
    return static_cast<int>(
        std::min<int64_t>(63, difference_orientation_detail::Quotient(t, spread.mean)));
  }
  return t >= 1 ? 63 : 0;
}

}  // namespace

void PixelOrientation(RowImage& gray, RowImage& orientation, int half, uint8_t* anisotropy) {
  const int width = gray.width();
  const int height = gray.height();
  std::optional<RowRing> ring = RowRing::New(gray, 2 * half + 4);
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half);
  // The energies of one row's windows, gathered before they are evaluated.
  std::unique_ptr<DifferenceSums[]> energies(new (std::nothrow) DifferenceSums[size_t(width)]);
  if (!ring || !window || !energies) return;
  DifferenceSums* const row_energies = energies.get();
  for (int y = 0; y < height; ++y) {
    ring->FetchThrough(y + half + 1);
    window->MoveTo(y, ring->rows());
    window->ForEachColumn([row_energies](int x, const DifferenceSums& sums) {
      row_energies[x] = WindowEnergies(sums);
    });
    uint8_t* coherence = gray.Row(y);
    uint8_t* codes = orientation.Row(y);
    uint8_t* aniso = anisotropy + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const DifferenceSums energy = row_energies[x];
      aniso[x] = static_cast<uint8_t>(Anisotropy(energy));
      const OrientationEstimate estimate = DifferenceOrientation(energy);
      codes[x] = static_cast<uint8_t>((codes[x] & kBackgroundBit) | estimate.code);
      coherence[x] = static_cast<uint8_t>(PixelCoherence(estimate));
    }
  }
}

}  // namespace zentrova
