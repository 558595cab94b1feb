// The whole-finger extraction's minutiae as an ISO/IEC 19794-2:2005 finger
// minutiae record of the image's own size.
#pragma once

#include <cstdint>

#include "extract/record/whole_finger.h"

namespace zentrova {

// Header, finger view header, six bytes per minutia, and the extended data
// length: the largest record a finger gives.
inline constexpr int kMaxFingerRecordSize = 24 + 4 + 6 * kMaxFingerMinutiae + 2;

// The size of the record of `finger`.
int FingerRecordSize(const FingerMinutiae& finger);

// Writes the record of `finger` into out (FingerRecordSize bytes): image
// finger.width x finger.height at 197 pixels per centimetre, one view,
// finger position 0, impression 0 (live-scan plain), the finger quality,
// then per minutia its type, position, angle (direction + 180 degrees in
// units of 360/256 degree, as the template export) and quality; no
// extended data. Returns the size written.
int WriteFingerRecord(const FingerMinutiae& finger, uint8_t* out);

}  // namespace zentrova
