#pragma once

#include "extract/extract_types.h"

namespace zentrova {

// Moves the entries with a direction 0..359 to the front, in their order, and
// drops every marked entry.
void CompactMinutiae(MinutiaList& list);

}  // namespace zentrova
