#include "extract/enhance/smooth_by_level.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"
#include "image/vector_clones.h"

namespace zentrova {
namespace {

struct RowPass {
  bool smoothed;  // some pixel of the row is smoothed in this pass
  bool pending;   // some pixel of the row is still above level 0 after it
};

// The codes of a row for one pass (kKeepPixel where the pixel is not
// smoothed), with the level of every pixel smoothed lowered by one. Without
// branches, so that the loop runs over many pixels at once.
ZENTROVA_VECTOR_CLONES
RowPass CodesForPass(const uint8_t* __restrict codes, uint8_t* __restrict levels,
                     uint8_t* __restrict row_codes, int width) {
  uint8_t row_smoothed = 0;
  uint8_t row_pending = 0;
  for (int x = 0; x < width; ++x) {
    const uint8_t level = levels[x] & kSmoothingLevelMask;
    const uint8_t active = (codes[x] & kBackgroundBit) == 0 && level != 0;
    row_codes[x] = active ? uint8_t(codes[x] & kCodeMask) : kKeepPixel;
    levels[x] = uint8_t(levels[x] - active);
    row_smoothed |= active;
    row_pending |= uint8_t(active & (level > 1));
  }
  return {row_smoothed != 0, row_pending != 0};
}

}  // namespace

void SmoothByLevel(RowImage& density, const RowImage& orientation, RowImage& gray,
                   Workspace& workspace) {
  const Workspace::Scope scope(workspace);
  const int width = gray.width();
  const int height = gray.height();
  std::optional<OrientedMeanPass> means = OrientedMeanPass::New(gray, workspace);
  // Rows that may still hold a pixel to smooth; a row drops out once a pass
  // leaves none of its pixels above level 0.
  bool* const pending = workspace.Take<bool>(size_t(height));
  if (!means || !pending) return;
  std::fill_n(pending, height, true);
  bool smoothed = true;
  while (smoothed) {
    smoothed = false;
    means->Restart();
    for (int y = 0; y < height; ++y) {
      if (!pending[size_t(y)]) continue;
      const RowPass pass = CodesForPass(orientation.Row(y), density.Row(y), means->codes(), width);
      if (pass.smoothed) means->Write(y);
      smoothed = smoothed || pass.smoothed;
      pending[size_t(y)] = pass.pending;
    }
  }
}

}  // namespace zentrova
