// Integer trigonometry and square root shared by the extraction and the
// matcher. Angles are whole degrees; no floating point anywhere.
#pragma once

#include <cstdint>

#include "image/angle_units.h"

namespace zentrova {

inline constexpr int kCosine = 0;
inline constexpr int kSine = 1;

// 1024 x cos (selector kCosine) or 1024 x sin (kSine) of a whole-degree angle,
// from a quarter-wave table rounded to the nearest integer. Any angle is
// taken modulo 360.
int FixedTrig(int angle, int selector);

// Direction 0..359 in whole degrees from (x1, y1) to (x2, y2) in screen
// coordinates (y down), counter-clockwise as seen on the screen: 0 points
// right, 90 up. Two equal points give 270. Any int coordinates are accepted.
int PointDirection(int y1, int x1, int y2, int x2);

// floor(sqrt(n)) for 0 <= n <= 262143; 512 for any other n.
int IntSqrt(int64_t n);

// Circular difference 0..180 of two directions in whole degrees 0..359.
inline int DegreeDifference(int a, int b) {
  return Difference(Degrees{a}, Degrees{b});
}

// Exact floor(sqrt(n)) for every n >= 0 (0 for a negative n), with no cap.
int64_t FloorSqrt(int64_t n);

}  // namespace zentrova
