#pragma once

#include "image/row_image.h"

namespace zentrova {

// Makes every pixel of the ridge map white (255) whose orientation byte marks
// it as background.
void WhitenBackground(RowImage& ridge_map, const RowImage& orientation);

}  // namespace zentrova
