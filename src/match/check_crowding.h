#pragma once

#include <cstdint>

namespace zentrova {

// Looks for crowded and inconsistent corresponding pairs (minutia k of both
// templates), marks them with -1 in both templates and judges whether enough
// well-spread pairs remain. Thins the two copies to their common minutia area
// first. Returns true to pass; sets crowdedFlag (the caller starts it at 0)
// when it fails because too few pairs are left for the size of the copies.
bool CheckCrowding(uint8_t* first, uint8_t* second, uint8_t* firstCopy, uint8_t* secondCopy,
                   int prealigned, int& crowdedFlag);

}  // namespace zentrova
