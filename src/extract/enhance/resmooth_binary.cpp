#include "extract/enhance/resmooth_binary.h"

#include <algorithm>

#include "extract/enhance/difference_orientation_row.h"
#include "extract/enhance/difference_window.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"

namespace zentrova {

void ResmoothBinary(RowImage& image, const RowImage& orientation,
                    const ResmoothBinaryParameters& parameters, Workspace& workspace) {
  const int passes = parameters.passes;
  const Workspace::Scope scope(workspace);
  const int width = image.width();
  const int height = image.height();
  const int half = std::clamp(parameters.half, 0, std::max(width, height));
  // Row y reads rows y - half - 2 .. y + half + 1 for its window sums; the
  // oriented means keep their own copies.
  const int ahead = half + 1;
  const int behind = half + 2;
  std::optional<RowRing> source = RowRing::New(image, ahead + behind + 1, workspace);
  std::optional<DifferenceWindow> window = DifferenceWindow::New(width, height, half, workspace);
  std::optional<EnergyRow> energies = EnergyRow::New(width, workspace);
  std::optional<OrientedMeanPass> means = OrientedMeanPass::New(image, workspace);
  if (!source || !window || !energies || !means) return;
  for (int pass = 0; pass < passes; ++pass) {
    source->Restart();
    means->Restart();
    for (int y = 0; y < height; ++y) {
      source->FetchThrough(y + ahead);
      window->MoveTo(y, source->rows());
      // Background pixels keep their value: only the span from the row's
      // first pixel of the print to its last needs estimates.
      const uint8_t* codes = orientation.Row(y);
      int from = 0;
      int to = width;
      while (from < to && codes[from] & kBackgroundBit) ++from;
      while (to > from && codes[to - 1] & kBackgroundBit) --to;
      window->SpanEnergies(energies->planes(), from, to);
      energies->TakeEnergies(window->LargestSum());
      uint8_t* row_codes = means->codes();
      energies->SpanCodes(row_codes, from, to);
      for (int x = 0; x < from; ++x) row_codes[x] = kKeepPixel;
      for (int x = from; x < to; ++x)
        row_codes[x] = codes[x] & kBackgroundBit ? kKeepPixel : row_codes[x];
      for (int x = to; x < width; ++x) row_codes[x] = kKeepPixel;
      means->Write(y);
    }
  }
}

}  // namespace zentrova
