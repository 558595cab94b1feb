// The template as a finger minutiae record of ISO/IEC 19794-2:2005 or ANSI
// INCITS 378-2004, and as NBIS xyt text. All functions work on the template's
// value; the exported entry points decode, encode and scramble around them.
#pragma once

#include <cstdint>

#include "template/feature_template.h"

namespace zentrova {

enum class MinutiaStandard { kIso19794_2, kAnsi378 };

// Largest record or text any template gives, in bytes.
inline constexpr int kMaxExportSize = 1024;

// True when every minutia and singular point of a template lies inside the
// 280 x 320 image, as the records require.
bool PositionsInImage(const FeatureTemplate& plain);

// Writes the record of a valid template whose positions lie in the image
// into out (kMaxExportSize bytes); returns its size.
int WriteMinutiaRecord(const FeatureTemplate& plain, MinutiaStandard standard, uint8_t* out);

// Writes the "x y theta quality" lines of a valid template into out
// (kMaxExportSize bytes); returns their size.
int WriteXytText(const FeatureTemplate& plain, uint8_t* out);

// Reads a record of `length` bytes into the template value `plain`, which is
// written only on success. Returns 1 or one of the ZENTROVA_RECORD_* codes
// of include/zentrova/result.h.
int ReadMinutiaRecord(const uint8_t* record, int length, MinutiaStandard standard,
                      FeatureTemplate& plain);

}  // namespace zentrova
