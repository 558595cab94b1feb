#include "extract/frontend/pixel_orientation.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/difference_orientation_row.h"
#include "extract/enhance/difference_window.h"
#include "extract/extract_types.h"

namespace zentrova {
namespace {

// At or below this largest energy a window holds too little signal for its
// coherence to mean anything.
constexpr int32_t kWeakEnergy = 31250;

}  // namespace

void PixelOrientation(RowImage& gray, RowImage& orientation,
                      const PixelOrientationParameters& parameters, uint8_t* anisotropy,
                      Workspace& workspace) {
  const int half = parameters.half;
  const Workspace::Scope scope(workspace);
  const int width = gray.width();
  const int height = gray.height();
  std::optional<RowRing> ring = RowRing::New(gray, 2 * half + 4, workspace);
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half, workspace);
  std::optional<EnergyRow> energies = EnergyRow::New(width, workspace);
  // The codes of one row, before they are merged with the background bits.
  uint8_t* const fresh = workspace.Take<uint8_t>(size_t(width));
  if (!ring || !window || !energies || !fresh) return;
  for (int y = 0; y < height; ++y) {
    ring->FetchThrough(y + half + 1);
    window->MoveTo(y, ring->rows());
    window->RowEnergies(energies->planes());
    energies->TakeEnergies(window->LargestSum());
    energies->Anisotropy(anisotropy + static_cast<size_t>(y) * width);
    // The sums read the ring's copies, so the row can take the coherence.
    energies->CodesAndCoherence(fresh, gray.Row(y), kWeakEnergy);
    uint8_t* codes = orientation.Row(y);
    for (int x = 0; x < width; ++x)
      codes[x] = uint8_t((codes[x] & kBackgroundBit) | fresh[size_t(x)]);
  }
}

}  // namespace zentrova
