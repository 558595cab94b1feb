#pragma once

#include <cstdint>

#include "extract/stage_observer.h"

namespace zentrova {

// Turns one 280 x 320 gray image into a scrambled template. Returns 1 on
// success, 0 when the image is rejected or yields no minutia, -201 when the
// working memory cannot be had. The image buffer is used as scratch space
// and holds, on return: the input (success, rejection, memory failure) or
// the black-and-white ridge map (no minutia left).
int ExtractFeatures(uint8_t* image, uint8_t* feature, const StageObserver& observer = {});

}  // namespace zentrova
