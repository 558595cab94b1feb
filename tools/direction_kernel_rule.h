// The rule that builds the 120 directional smoothing kernels, in double
// precision. Used by the table generator and by the test that checks the
// library's constant table against the rule; the library itself never
// evaluates it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace zentrova_tools {

inline constexpr int kKernelCodes = 120;
inline constexpr int kKernelMaxTaps = 18;

struct KernelTap {
  int32_t dy = 0;
  int32_t dx = 0;
  int32_t weight = 0;
};

struct BuiltKernel {
  int32_t centre = 0;
  int32_t taps = 0;
  std::array<KernelTap, kKernelMaxTaps> tap{};
  bool overflow = false;  // more stored cells than slots
  bool symmetric = true;  // every cell weighs as much as its mirror cell
};

// Nearest integer; a value within 1e-9 of k + 0.5 counts as the half and goes
// to the integer farther from zero.
inline int RoundHalfAway(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (std::fabs(fraction - 0.5) < 1e-9) return value < 0 ? int(lower) : int(lower) + 1;
  return int(std::lround(value));
}

// Code c: a bar 11 pixels long and 1 wide along 1.5 degrees x c, sampled on a
// 101 x 101 grid per unit square; each sample counts once for the cell it
// rounds to. Only the cells before the centre in raster order are stored.
inline BuiltKernel BuildKernel(int code) {
  const double theta = 1.5 * code * std::acos(-1.0) / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  std::map<std::pair<int, int>, int32_t> counts;  // (dy, dx), raster order
  for (int bar = -5; bar <= 5; ++bar) {
    for (int k = 0; k <= 100; ++k) {
      const double u = bar + (k - 50) / 101.0;
      for (int m = 0; m <= 100; ++m) {
        const double v = (m - 50) / 101.0;
        const int x = RoundHalfAway(u * c - v * s);
        const int y = RoundHalfAway(u * s + v * c);
        ++counts[{y, x}];
      }
    }
  }
  BuiltKernel kernel;
  for (const auto& [cell, count] : counts) {
    const auto [dy, dx] = cell;
    const auto mirror = counts.find({-dy, -dx});
    if (mirror == counts.end() || mirror->second != count) kernel.symmetric = false;
    if (dy == 0 && dx == 0) {
      kernel.centre = count;
    } else if (dy < 0 || (dy == 0 && dx < 0)) {
      if (kernel.taps == kKernelMaxTaps) {
        kernel.overflow = true;
        continue;
      }
      kernel.tap[kernel.taps++] = {dy, dx, count};
    }
  }
  return kernel;
}

}  // namespace zentrova_tools
