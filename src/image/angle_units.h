// The three units directions come in, each a type of its own so that a value
// in one unit cannot be taken for another by accident: whole degrees (360 to
// the turn, the record's unit), binary angles (256 to the turn, the matcher's
// unit) and the extraction's direction codes (120 to the half turn: ridge
// orientations). Each carries its int; conversions and circular differences
// are defined once here.
#pragma once

#include <cstdlib>

namespace zentrova {

struct Degrees {
  int value;
};

struct BinaryAngle {
  int value;
};

struct DirectionCode {
  int value;
};

// Truncating, as the record's degrees have always been turned into binary
// angles: 0..359 give 0..255.
constexpr BinaryAngle ToBinary(Degrees d) {
  return {d.value * 256 / 360};
}

// Circular difference 0..180 of two directions 0..359.
constexpr int Difference(Degrees a, Degrees b) {
  const int d = a.value > b.value ? a.value - b.value : b.value - a.value;
  return d > 180 ? 360 - d : d;
}

// Circular difference 0..128 of two angles 0..255.
constexpr int Difference(BinaryAngle a, BinaryAngle b) {
  const int d = a.value > b.value ? a.value - b.value : b.value - a.value;
  return d > 128 ? 256 - d : d;
}

// Difference of two codes over the half turn: min(d, 120 - d) with
// d = |a - b| (negative for a code of 127, "no direction", against a small one).
constexpr int Difference(DirectionCode a, DirectionCode b) {
  const int d = a.value > b.value ? a.value - b.value : b.value - a.value;
  return d < 120 - d ? d : 120 - d;
}

}  // namespace zentrova
