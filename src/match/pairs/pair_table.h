// Pair tables: the pairs of a template's minutiae that the comparison
// matches, each described by quantities that do not change when the finger
// is shifted or turned.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "match/common/match_template.h"

namespace zentrova {

// Left uninitialised on purpose (like the candidate lists of the comparison): tables
// and lists are only read below their counts, and zeroing them on every
// comparison would cost more than the search itself.
struct MinutiaPair {
  int16_t first;           // minutia index
  int16_t second;          // minutia index
  int16_t first_angle;     // (line_direction - direction of first) mod 256
  int16_t second_angle;    // (line_direction - direction of second) mod 256
  int16_t line_direction;  // from the second minutia to the first, binary
  int16_t length;          // 35..234 pixels
};

inline constexpr int kPairTableCapacity = 1000;
inline constexpr int kSecondTableCapacity = 500;
inline constexpr int kFirstTableCapacity = 1000;
inline constexpr int kSecondLengthBound = 235;

struct PairTable {
  int count = 0;
  std::array<MinutiaPair, kPairTableCapacity> entries;  // only [0, count) is meaningful
};

// Copies the count and the listed entries only.
inline void CopyPairTable(const PairTable& from, PairTable& to) {
  to.count = from.count;
  std::copy_n(from.entries.begin(), from.count, to.entries.begin());
}

}  // namespace zentrova
