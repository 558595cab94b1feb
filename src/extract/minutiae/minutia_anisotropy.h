#pragma once

#include <cstdint>

#include "extract/extract_types.h"

namespace zentrova {

// Stores in the low six bits of each entry's kind byte the mean anisotropy
// (0..63) over the disc of radius 10 around it. anisotropy is a flat
// width x height buffer, row after row.
void MinutiaAnisotropy(MinutiaList& list, const uint8_t* anisotropy, int width, int height);

}  // namespace zentrova
