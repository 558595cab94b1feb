#pragma once

#include <array>
#include <cstdint>

#include "template/feature_template.h"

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
MinutiaDisc CentroidDisc(const uint8_t* t, int margin);
// Squared distance from the centre at most the squared radius.
bool InsideDisc(const MinutiaDisc& disc, int x, int y);

// New index in the second template of each old minutia, -1 when removed.
using MinutiaRemap = std::array<int32_t, kMaxMinutiae>;

// Keeps in each template only the minutiae inside the other's minutia disc
// enlarged by margin (both discs measured before thinning), order kept.
// Returns 1 when the second template keeps a minutia, 0 otherwise; when either
// template has no minutia, or the first would keep none, nothing changes in
// that template and the result is 0. remap may be null.
int KeepNearCentroids(uint8_t* first, uint8_t* second, int margin, MinutiaRemap* remap);

}  // namespace zentrova
