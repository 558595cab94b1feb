// Capture of one print from a scanner and extraction of its template.
#pragma once

#include <cstdint>

#include "device/scanner.h"

namespace zentrova {

// Opens the scanner on port, captures and corrects one frame into image
// (280 x 320 bytes) and extracts the template into feature (480 bytes).
// The scanner is closed again on every path after it opened. Returns the
// extraction's result (1, 0 or -201), -2 when the scanner cannot be opened
// or the capture fails (image and feature untouched), -201 when the raw
// frame buffer cannot be had.
int32_t GetFinger(Scanner& scanner, int32_t port, uint8_t* image, uint8_t* feature);

}  // namespace zentrova
