#include "image/integer_math.h"

namespace zentrova {

// Bisection on the result from 512 with step 256, stopping early on an exact
// square. Callers rely on the cap: anything outside 0..262143 gives 512.
int IntSqrt(int64_t n) {
  if (n < 0 || n > 262143) return 512;
  int64_t guess = 512;
  int64_t square = guess * guess;
  for (int step = 256; step >= 1; step >>= 1) {
    guess += n <= square ? -step : step;
    square = guess * guess;
    if (square == n) return static_cast<int>(guess);
  }
  return static_cast<int>(n < square ? guess - 1 : guess);
}

int64_t FloorSqrt(int64_t n) {
  if (n <= 0) return 0;
  int64_t root = 0;
  for (int64_t bit = int64_t{1} << 31; bit > 0; bit >>= 1) {
    const int64_t candidate = root | bit;
    if (candidate <= n / candidate) root = candidate;
  }
  return root;
}

}  // namespace zentrova
