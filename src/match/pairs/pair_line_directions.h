// Line directions of many minutia pairs at once, for the pair tables.
#pragma once

#include <cstdint>

namespace zentrova {

// out[k] = BinaryPointDirection(dx[k], dy[k]) for k = 0 .. count-1: eight
// pairs at a time in 16-bit lanes up to the table look-up, the rest (and a
// group holding a difference beyond 399, which lanes do not halve far
// enough) one at a time.
void PairLineDirections(const int16_t* dx, const int16_t* dy, int count, int16_t* out);

}  // namespace zentrova
