#pragma once

#include <cstdint>

namespace zentrova {

// How well the local mean minutia directions of two aligned templates agree
// around the first template's minutiae: about 100 times the absolute
// correlation of the two local means, 0..100, or 0 when it cannot be computed.
// firstCopy carries 1/256-turn directions, secondCopy whole degrees.
int DirectionCorrelation(const uint8_t* firstCopy, const uint8_t* secondCopy);

}  // namespace zentrova
