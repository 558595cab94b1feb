#pragma once

#include <array>
#include <cstdint>

#include "match/compare/comparison_records.h"

namespace zentrova {

// A template's minutia area: the integer centroid of all its minutiae (marked
// ones included) and the farthest minutia's distance from it (integer part of
// the square root) plus margin, which may be negative.
struct MinutiaDisc {
  int x = 0;
  int y = 0;
  int64_t radius = 0;
};
// Requires at least one minutia.
MinutiaDisc CentroidDisc(const MatchTemplate& t, int margin);

// New index in the second template of each old minutia, -1 when removed.
using MinutiaRemap = std::array<int32_t, kMaxMinutiae>;

// Keeps in each template only the minutiae inside the other's minutia disc
// enlarged by margin, edge included (both discs measured before thinning),
// order kept. Returns 1 when the second template keeps a minutia, else 0;
// when either template has no minutia, or the first would keep none, neither
// template changes. remap may be null.
int KeepNearCentroids(MatchTemplate& first, MatchTemplate& second, int margin, MinutiaRemap* remap);

}  // namespace zentrova
