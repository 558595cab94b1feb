#pragma once

#include <cstdint>

namespace zentrova {

// Whether the singular points of the aligned first template (1/256-turn
// directions) agree with those of the second (whole degrees). Returns a signed
// measure g and sets flag to 1 when a pair of points agrees (the caller starts
// it at 0). (cx, cy) is the reference point, p the position tolerance.
int CompareSingularPoints(const uint8_t* first, const uint8_t* second, int& flag, int cx, int cy,
                          int p);

}  // namespace zentrova
