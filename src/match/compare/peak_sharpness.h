// How sharply the smoothed shift histograms peak.
#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_state.h"

namespace zentrova {

// For each axis: 10 x the peak value / the width of the run of positive bins
// around the first highest bin. Both are 0 when the histograms together hold
// a negative value, a value above 2000 or a range below 20; an axis without a
// positive value has sharpness 0.
void PeakSharpness(const std::array<int32_t, kShiftBins>& xHistogram,
                   const std::array<int32_t, kShiftBins>& yHistogram, int& xSharpness,
                   int& ySharpness);

}  // namespace zentrova
