// Integer geometry of the record matcher: sines and cosines of binary angles
// (256 to the turn) in units of 1/16384, the binary angle of a vector, and
// the rotation that turns one record's frame into another's. Screen axes:
// x to the right, y downwards, angles counter-clockwise as seen.
#pragma once

#include <array>
#include <cstdint>

namespace zentrova::records {

inline constexpr int kTrigShift = 14;

namespace geometry_detail {
// 16384 sin(2 pi k / 256), k = 0..64, rounded.
inline constexpr std::array<int16_t, 65> kQuarterSine = {
    0,     402,   804,   1205,  1606,  2006,  2404,  2801,  3196,  3590,  3981,  4370,  4756,
    5139,  5520,  5897,  6270,  6639,  7005,  7366,  7723,  8076,  8423,  8765,  9102,  9434,
    9760,  10080, 10394, 10702, 11003, 11297, 11585, 11866, 12140, 12406, 12665, 12916, 13160,
    13395, 13623, 13842, 14053, 14256, 14449, 14635, 14811, 14978, 15137, 15286, 15426, 15557,
    15679, 15791, 15893, 15986, 16069, 16143, 16207, 16261, 16305, 16340, 16364, 16379, 16384};
// 4096 atan(t / 256) / (2 pi), t = 0..256, rounded: an eighth of a turn is 512.
inline constexpr std::array<int16_t, 257> kArcTangent = {
    0,   3,   5,   8,   10,  13,  15,  18,  20,  23,  25,  28,  31,  33,  36,  38,  41,  43,  46,
    48,  51,  53,  56,  58,  61,  63,  66,  69,  71,  74,  76,  79,  81,  84,  86,  89,  91,  94,
    96,  99,  101, 104, 106, 108, 111, 113, 116, 118, 121, 123, 126, 128, 131, 133, 136, 138, 140,
    143, 145, 148, 150, 152, 155, 157, 160, 162, 164, 167, 169, 172, 174, 176, 179, 181, 183, 186,
    188, 190, 193, 195, 197, 200, 202, 204, 207, 209, 211, 214, 216, 218, 220, 223, 225, 227, 229,
    232, 234, 236, 238, 241, 243, 245, 247, 249, 252, 254, 256, 258, 260, 262, 265, 267, 269, 271,
    273, 275, 277, 279, 282, 284, 286, 288, 290, 292, 294, 296, 298, 300, 302, 304, 306, 308, 310,
    312, 314, 316, 318, 320, 322, 324, 326, 328, 330, 332, 334, 336, 338, 340, 342, 344, 346, 347,
    349, 351, 353, 355, 357, 359, 360, 362, 364, 366, 368, 370, 371, 373, 375, 377, 379, 380, 382,
    384, 386, 387, 389, 391, 393, 394, 396, 398, 399, 401, 403, 405, 406, 408, 410, 411, 413, 415,
    416, 418, 419, 421, 423, 424, 426, 428, 429, 431, 432, 434, 435, 437, 439, 440, 442, 443, 445,
    446, 448, 449, 451, 452, 454, 455, 457, 458, 460, 461, 463, 464, 466, 467, 469, 470, 471, 473,
    474, 476, 477, 479, 480, 481, 483, 484, 486, 487, 488, 490, 491, 492, 494, 495, 496, 498, 499,
    500, 502, 503, 504, 506, 507, 508, 509, 511, 512};
}  // namespace geometry_detail

// 16384 sin and cos of a binary angle (any int, taken modulo 256).
constexpr int Sine(int angle) {
  const int a = angle & 255;
  const int q = a & 63;
  switch (a >> 6) {
    case 0:
      return geometry_detail::kQuarterSine[static_cast<size_t>(q)];
    case 1:
      return geometry_detail::kQuarterSine[static_cast<size_t>(64 - q)];
    case 2:
      return -geometry_detail::kQuarterSine[static_cast<size_t>(q)];
    default:
      return -geometry_detail::kQuarterSine[static_cast<size_t>(64 - q)];
  }
}
constexpr int Cosine(int angle) {
  return Sine(angle + 64);
}

// Circular difference 0..128 of two binary angles (any ints).
constexpr int AngleDistance(int a, int b) {
  const int d = (a - b) & 255;
  return d > 128 ? 256 - d : d;
}

// Binary angle 0..255 of the screen vector (dx, dy), rounded; 0 for (0, 0).
constexpr int VectorAngle(int dx, int dy) {
  const int ux = dx;
  const int uy = -dy;  // upwards positive
  const int ax = ux < 0 ? -ux : ux;
  const int ay = uy < 0 ? -uy : uy;
  if (ax == 0 && ay == 0) return 0;
  // The angle within the first octant, in 4096ths of a turn.
  const bool steep = ay > ax;
  const int64_t small = steep ? ax : ay;
  const int64_t large = steep ? ay : ax;
  int a = geometry_detail::kArcTangent[static_cast<size_t>((small * 256 + large / 2) / large)];
  if (steep) a = 1024 - a;  // measured from the y axis
  if (ux < 0) a = 2048 - a;
  if (uy < 0) a = 4096 - a;
  return ((a + 8) >> 4) & 255;
}

// A rotation by a binary angle with a shift: p' = Rot(p - from) + to.
struct RigidMotion {
  int cosine = 1 << kTrigShift;
  int sine = 0;
  int from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  int turn = 0;  // binary angle added to directions

  static RigidMotion Make(int turn, int from_x, int from_y, int to_x, int to_y) {
    return {Cosine(turn), Sine(turn), from_x, from_y, to_x, to_y, turn & 255};
  }
  void Apply(int x, int y, int& out_x, int& out_y) const {
    const int dx = x - from_x;
    const int dy = y - from_y;
    constexpr int kHalf = 1 << (kTrigShift - 1);
    out_x = to_x + ((dx * cosine + dy * sine + kHalf) >> kTrigShift);
    out_y = to_y + ((dy * cosine - dx * sine + kHalf) >> kTrigShift);
  }
};

}  // namespace zentrova::records
