// Integer square roots for the matcher's inner loops: table look-ups that
// give exactly what IntSqrt gives, at a fraction of its bisection.
#pragma once

#include <array>
#include <cstdint>

namespace zentrova {

inline constexpr int kSmallSqrtLimit = 4096;

namespace match_sqrt_detail {

// root[n] = floor(sqrt(n)) for n = 0..kSmallSqrtLimit.
constexpr std::array<uint8_t, kSmallSqrtLimit + 1> MakeSmallRoots() {
  std::array<uint8_t, kSmallSqrtLimit + 1> root{};
  int r = 0;
  for (int n = 0; n <= kSmallSqrtLimit; ++n) {
    while ((r + 1) * (r + 1) <= n) ++r;
    root[n] = static_cast<uint8_t>(r);
  }
  return root;
}

// root[m] = floor(sqrt(64 m)) for m = 0..4095, the arguments of IntSqrt
// taken 64 at a time.
constexpr std::array<uint16_t, 4096> MakeCoarseRoots() {
  std::array<uint16_t, 4096> root{};
  int r = 0;
  for (int m = 0; m < 4096; ++m) {
    while ((r + 1) * (r + 1) <= 64 * m) ++r;
    root[m] = static_cast<uint16_t>(r);
  }
  return root;
}

inline constexpr std::array<uint8_t, kSmallSqrtLimit + 1> kSmallRoots = MakeSmallRoots();
inline constexpr std::array<uint16_t, 4096> kCoarseRoots = MakeCoarseRoots();

}  // namespace match_sqrt_detail

// floor(sqrt(n)) for 0 <= n <= kSmallSqrtLimit.
inline int SmallSqrt(int n) {
  return match_sqrt_detail::kSmallRoots[static_cast<unsigned>(n)];
}

// floor(sqrt(n)) for 1024 <= n <= 262143, one step from the root of n's
// multiple of 64: from 32 x 32 on, sqrt(64k + 63) - sqrt(64k) is below 1.
inline int CoarseSqrt(int n) {
  const int r = match_sqrt_detail::kCoarseRoots[static_cast<unsigned>(n) >> 6];
  return r + ((r + 1) * (r + 1) <= n);
}

// Equal to IntSqrt(n) for every n: floor(sqrt(n)) for 0..262143, else 512.
inline int TableIntSqrt(int64_t n) {
  if (n < 0 || n > 262143) return 512;
  const int m = static_cast<int>(n);
  if (m <= kSmallSqrtLimit) return SmallSqrt(m);
  return CoarseSqrt(m);
}

}  // namespace zentrova
