// Enrolment: three scrambled templates of one finger fused into one.
#pragma once

#include <cstdint>

namespace zentrova {

// Fuses the scrambled 480-byte records first, second and third, which are
// only read (the merge works on unscrambled private copies), into merged.
// Returns 1 with the fused template in merged, scrambled; -1 when a pointer
// is null, a record fails validation or the merge is refused (merged
// untouched), and -1 as well when the merge wrote no minutia (merged then
// holds the fused header, not scrambled).
int CollectFeature(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                   uint8_t* merged);

}  // namespace zentrova
