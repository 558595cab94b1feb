// Quotients known to have only a few bits, found by restoring steps: from the
// highest bit down, subtract divisor x 2^bit wherever it fits. No branch and
// no division, so a loop of these, or a vector of them, runs on whole vector
// registers.
#pragma once

#include <type_traits>

namespace zentrova {

// Vectors pass by value into these helpers, which are always inlined, so the
// calling convention of vector arguments (which differs between the baseline
// and an AVX2 build) never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// All ones where `where` holds, else 0: for an integer type from a bool, for
// a vector type from a vector comparison, which already gives all-ones lanes.
template <class T, class Mask>
[[gnu::always_inline]] inline T AllOnesWhere(Mask where) {
  if constexpr (std::is_integral_v<T>) {
    return where ? T(~T(0)) : T(0);
  } else {
    return T(where);
  }
}

// dividend / divisor, truncated, for 0 <= dividend < 2^kBits x divisor with
// divisor x 2^(kBits - 1) representable in T: exact, because the quotient has
// no further bit. A zero divisor gives 2^kBits - 1. T is an integer type or a
// vector of integers (GCC/Clang vector extensions), lane by lane.
template <int kBits, class T>
[[gnu::always_inline]] inline T BoundedQuotient(T dividend, T divisor) {
  // The bits of the quotient that are 0, gathered from the highest down:
  // twice those so far, plus one where this bit's step does not fit
  // (short_of is all ones there, that is -1). No constant per bit, which
  // vector code would have to keep in registers.
  T misses{};
  for (int bit = kBits - 1; bit >= 0; --bit) {
    const T step = T(divisor << bit);
    // Asked as "does not fit", a single compare on vector units, whose
    // and-not then takes the step where it fits.
    const T short_of = AllOnesWhere<T>(step > dividend);
    dividend = T(dividend - (step & T(~short_of)));
    misses = T(misses + misses - short_of);
  }
  return T(misses ^ ((1 << kBits) - 1));
}

#pragma GCC diagnostic pop

}  // namespace zentrova
