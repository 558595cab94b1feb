#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_state.h"
#include "match/compare/keep_near_centroids.h"

namespace zentrova {

// Moves the first template onto the second by their singular points that have
// a direction, then keeps in each template only the minutiae near the other's
// minutia area. Both templates still carry whole degrees. Returns 1 when
// aligned (secondDirections renumbered to the thinned second template; the
// second template's pair table is the caller's to renumber through remap), 0
// when alignment is not possible (nothing changed), -1 when a template kept
// no minutia. When aligned, remap (if given) receives the second template's
// new minutia index for each old one.
int AlignBySingularPoints(MatchTemplate& first, MatchTemplate& second,
                          std::array<int32_t, kMaxMinutiae>& secondDirections,
                          MinutiaRemap* remap = nullptr);

}  // namespace zentrova
