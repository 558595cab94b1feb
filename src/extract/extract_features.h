#pragma once

#include <cstddef>
#include <cstdint>

#include "extract/stage_observer.h"
#include "image/workspace.h"

namespace zentrova {

// Turns one 280 x 320 gray image into a scrambled template. Returns 1 on
// success, 0 when the image is rejected or yields no minutia, -201 when the
// working memory cannot be had. The image buffer is used as scratch space
// and holds, on return: the input (success, rejection, memory failure) or
// the black-and-white ridge map (no minutia left).
int ExtractFeatures(uint8_t* image, uint8_t* feature, const StageObserver& observer = {});

// The working memory of one extraction, reserved before it starts: the five
// working images (437.5 KiB) and the scratch memory of the hungriest stage.
// Every stage asks for the same whatever the image holds; the whole run
// needs 592.7 KiB, which the tests check against this.
inline constexpr std::size_t kExtractionWorkspaceBytes = std::size_t{640} << 10;

// As ExtractFeatures, in a workspace the caller has reserved (and reset); -201
// with the template all zero and the image as it came when the workspace is
// too small for some stage.
int ExtractFeaturesIn(Workspace& workspace, uint8_t* image, uint8_t* feature,
                      const StageObserver& observer = {});

}  // namespace zentrova
