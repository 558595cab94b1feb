#pragma once

#include <cstdint>

namespace zentrova {

// The number of minutiae of `moved` that have a minutia of `other` within
// squared distance 169 whose direction differs by at most 10 degrees
// (circular over the full turn). Both templates carry whole degrees.
int CountAlignedMinutiae(const uint8_t* moved, const uint8_t* other);

}  // namespace zentrova
