#include <cstdint>

#include "image/neighbourhood_filters.h"

namespace zentrova {
namespace {

// An unsigned 128-bit value, enough for a product of four 32-bit magnitudes.
struct Wide {
  uint64_t high;
  uint64_t low;
  bool operator<=(const Wide& other) const {
    return high != other.high ? high < other.high : low <= other.low;
  }
  Wide operator-(const Wide& other) const {  // requires other <= *this
    return {high - other.high - (low < other.low ? 1 : 0), low - other.low};
  }
};

Wide Multiply(uint64_t a, uint64_t b) {
  const uint64_t a_lo = a & 0xffffffffu, a_hi = a >> 32;
  const uint64_t b_lo = b & 0xffffffffu, b_hi = b >> 32;
  const uint64_t lo_lo = a_lo * b_lo;
  const uint64_t middle1 = a_hi * b_lo;
  const uint64_t middle2 = a_lo * b_hi;
  const uint64_t carry = ((lo_lo >> 32) + (middle1 & 0xffffffffu) + (middle2 & 0xffffffffu)) >> 32;
  return {a_hi * b_hi + (middle1 >> 32) + (middle2 >> 32) + carry,
          lo_lo + (middle1 << 32) + (middle2 << 32)};
}

// Square of a value whose magnitude is below 2^32.
uint64_t Square(int64_t v) {
  const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
  return magnitude * magnitude;
}

}  // namespace

// Tests b^2 a^2 >= a^2 (y - H/2)^2 + b^2 (x - W/2)^2 exactly. Every difference
// below stays under 2^32 in magnitude for int arguments, so each squared term
// fits 64 bits and each product 128.
int InsideEllipse(int x, int y, int width, int height, int margin) {
  if (x >= width || y >= height) return 0;
  const uint64_t a2 = Square(int64_t{width / 2} - margin);
  const uint64_t b2 = Square(int64_t{height / 2} - margin);
  const Wide bound = Multiply(b2, a2);
  const Wide vertical = Multiply(a2, Square(int64_t{y} - height / 2));
  const Wide horizontal = Multiply(b2, Square(int64_t{x} - width / 2));
  if (!(vertical <= bound)) return 0;
  return horizontal <= bound - vertical ? 1 : 0;
}

}  // namespace zentrova
