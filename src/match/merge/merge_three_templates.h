#pragma once

#include <cstdint>

namespace zentrova {

// Fuses three unscrambled 480-byte templates of one finger into the record
// merged. The three are compared pairwise; when more than one pair scores
// below 30 the merge is refused (0, merged untouched). The reference is the
// first template, or the one that matched both others when one pair failed.
// merged then receives the fused singular points, pattern class, central
// ridge density, ridge spacing and minutiae (see MergeSingularPoints and
// MergeMinutiae); every other byte keeps its previous contents. Returns 1
// when the merge ran (possibly writing no minutia), 0 when a template fails
// validation (checked in order) or the merge is refused. The three inputs
// are only read.
int MergeThreeTemplates(const uint8_t* t1, const uint8_t* t2, const uint8_t* t3, uint8_t* merged);

}  // namespace zentrova
