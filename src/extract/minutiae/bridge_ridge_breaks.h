#pragma once

#include "image/row_image.h"

namespace zentrova {

// Joins ridge endings that face each other across a short gap by drawing the
// missing straight line into the skeleton. Only endings on foreground pixels
// of the orientation image start a search. Every pixel whitened while tracing
// is black again on return.
void BridgeRidgeBreaks(const RowImage& orientation, RowImage& skeleton);

}  // namespace zentrova
