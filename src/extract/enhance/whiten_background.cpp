/*
 * Passes the ridge-map rows one by one to a kernel with the matching orientation rows, so
 * orientation must be at least as large.
 */
#include "extract/enhance/whiten_background.h"

#include "image/kernels/kernels.h"

namespace zentrova {

void WhitenBackground(RowImage& ridge_map, const RowImage& orientation) {
  const kernels::MarkKernels& kernels = kernels::BestKernels().mark;
  for (int y = 0; y < ridge_map.height(); ++y)
    kernels.whiten_background(ridge_map.Row(y), orientation.Row(y), ridge_map.width());
}

}  // namespace zentrova
