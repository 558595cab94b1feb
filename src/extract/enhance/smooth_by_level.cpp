#include "extract/enhance/smooth_by_level.h"

#include <algorithm>
#include <memory>
#include <new>

#include "extract/enhance/oriented_mean.h"
#include "extract/extract_types.h"
#include "image/kernels/kernels.h"

namespace zentrova {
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
  const kernels::LevelKernels& kernels = kernels::BestKernels().level;
  bool smoothed = true;
  while (smoothed) {
    smoothed = false;
    means->Restart();
    for (int y = 0; y < height; ++y) {
      if (!pending[size_t(y)]) continue;
      const kernels::RowPass pass =
          kernels.codes_for_pass(orientation.Row(y), density.Row(y), means->codes(), width);
      if (pass.smoothed) means->Write(y);
      smoothed = smoothed || pass.smoothed;
      pending[size_t(y)] = pass.pending;
    }
  }
}

}  // namespace zentrova
