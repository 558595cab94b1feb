#pragma once

#include <cstdint>

namespace zentrova {

// Checks the corresponding pairs (minutia k of both templates; first template
// aligned, 1/256-turn directions; second in whole degrees) for agreeing local
// distances and for mutual support of their positions. Returns true when
// enough pairs are well supported; false always for 4 pairs or fewer.
// (cx, cy) is the reference point, p the position tolerance.
bool CheckLocalDistances(const uint8_t* first, const uint8_t* second, int cx, int cy, int p);

}  // namespace zentrova
