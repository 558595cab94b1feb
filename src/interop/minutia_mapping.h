// How template fields map onto the exchange formats' fields: angle units and
// direction conventions, and the quality derived from the orientation
// deviation. The mapping itself is documented in include/zentrova/interop.h.
#pragma once

namespace zentrova {

// The standards point a minutia the opposite way from the template.
inline int StandardDegrees(int direction) {
  return (direction + 180) % 360;
}
inline int TemplateDirection(int standard_degrees) {
  return (standard_degrees + 180) % 360;
}

// Whole degrees 0..359 to 360/256-degree units 0..255, nearest (halves up), and back.
inline int DegreesToIsoUnits(int degrees) {
  return (degrees * 256 + 180) / 360 % 256;
}
inline int IsoUnitsToDegrees(int units) {
  return (units * 360 + 128) / 256 % 360;
}

// Whole degrees 0..359 to 2-degree units 0..179, nearest (halves up), and back.
inline int DegreesToAnsiUnits(int degrees) {
  return (degrees + 1) / 2 % 180;
}
inline int AnsiUnitsToDegrees(int units) {
  return units * 2;
}

// Quality 1..100 from the orientation deviation 0..255 (0 = uniform flow);
// 0 is kept for "not reported".
inline int QualityFromDeviation(int deviation) {
  return deviation >= 99 ? 1 : 100 - deviation;
}
inline int DeviationFromQuality(int quality) {
  return quality == 0 ? 0 : 100 - quality;
}

}  // namespace zentrova
