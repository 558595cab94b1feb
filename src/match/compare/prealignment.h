// Singular-point pre-alignment: the second template moved onto the first by
// their singular points, when those agree, before any pair is compared.
#pragma once

#include <array>
#include <cstdint>

#include "match/compare/comparison_records.h"
#include "match/compare/keep_near_centroids.h"

namespace zentrova {

// Moves the first template onto the second by their singular points that have
// a direction, then keeps in each template only the minutiae near the other's
// minutia area. Both templates still carry whole degrees. Returns 1 when
// aligned (second_directions renumbered to the thinned second template; the
// second template's pair table is the caller's to renumber through remap), 0
// when alignment is not possible (nothing changed), -1 when a template kept
// no minutia. When aligned, remap (if given) receives the second template's
// new minutia index for each old one.
int AlignBySingularPoints(MatchTemplate& first, MatchTemplate& second,
                          std::array<int32_t, kMaxMinutiae>& second_directions,
                          MinutiaRemap* remap = nullptr);

// The number of minutiae of moved that have a minutia of other within
// squared distance 169 whose direction differs by at most 10 degrees
// (circular over the full turn). Both templates carry whole degrees.
int CountAlignedMinutiae(const MatchTemplate& moved, const MatchTemplate& other);

}  // namespace zentrova
