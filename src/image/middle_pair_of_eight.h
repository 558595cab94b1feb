// The two middle values of eight bytes, by a fixed network of minima and
// maxima: no branches, so a loop over many pixels runs on whole vectors.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zentrova {

struct MiddlePair {
  uint8_t lower;  // 4th smallest
  uint8_t upper;  // 5th smallest
};

namespace middle_pair_detail {

inline void Order(uint8_t& a, uint8_t& b) {
  const uint8_t low = std::min(a, b);
  b = std::max(a, b);
  a = low;
}

// Sorts four values ascending.
inline void Sort4(uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d) {
  Order(a, b);
  Order(c, d);
  Order(a, c);
  Order(b, d);
  Order(b, c);
}

}  // namespace middle_pair_detail

// With both halves sorted (a0 <= .. <= a3, b0 <= .. <= b3), the 4th smallest
// of all eight is the least over the ways of taking i values of a and 4 - i of
// b of the largest value taken; the 5th smallest is, symmetrically, the
// greatest over the ways of leaving out 4 - i values of a and i of b of the
// smallest value left.
inline MiddlePair MiddlePairOfEight(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3, uint8_t b0,
                                    uint8_t b1, uint8_t b2, uint8_t b3) {
  middle_pair_detail::Sort4(a0, a1, a2, a3);
  middle_pair_detail::Sort4(b0, b1, b2, b3);
  const uint8_t lower = std::min({a3, b3, std::max(a0, b2), std::max(a1, b1), std::max(a2, b0)});
  const uint8_t upper = std::max({a0, b0, std::min(a1, b3), std::min(a2, b2), std::min(a3, b1)});
  return {lower, upper};
}

}  // namespace zentrova
