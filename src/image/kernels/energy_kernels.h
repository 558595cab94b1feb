// Row kernels of the orientation estimator: a row of directional energies,
// one array per term, into direction codes, coherence, anisotropy and
// flatness for every pixel. The plain references are the per-pixel
// estimator of orientation_estimate.h and hold for energies of any size;
// the vector kernels hold for energies below kNarrowRowEnergy.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
// The coherence's scaled difference as multiplies of even and odd lanes, on
// registers of four lanes, which have no 32-bit multiply.
#include <immintrin.h>
#endif

#include "image/bounded_quotient.h"
#include "image/orientation_estimate.h"

namespace zentrova {

// Sums (and so energies) below this bound keep every intermediate value of
// the row forms (up to 2^9 x 1.5 x the bound) within 31 bits. Windows
// of 25 x 25 pixels of byte differences stay far below it; rows whose sums
// may reach it take the per-pixel forms.
inline constexpr int32_t kNarrowRowEnergy = int32_t{1} << 21;

namespace kernels {

// p0 .. p3 are the four energy planes E(0), E(30), E(60), E(90) of n pixels.
struct EnergyKernels {
  // values[i] = DiagonalEnergy(values[i]): 71 x d / 100.
  void (*diagonal_energies)(int32_t* values, int n);
  // DifferenceOrientation's code of every pixel.
  void (*codes)(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3, int n,
                int32_t* codes);
  // The codes, and DirectionCoherence, or 255 where the largest energy is at
  // most `weak`.
  void (*codes_and_coherence)(const int32_t* p0, const int32_t* p1, const int32_t* p2,
                              const int32_t* p3, int n, int32_t* codes, int32_t* coherence,
                              int32_t weak);
  // 0 .. 63: min(63, t / m) with m the mean energy and t = 160 x (deviation
  // / 4); 63 when m is 0 and t is not, 0 when both are.
  void (*anisotropy)(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3,
                     int n, int32_t* anisotropy);
  // All ones where 25 x (deviation / 4) < 3 x mean, else 0.
  void (*flatness)(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3,
                   int n, int32_t* flat);
  // out[i] = the low byte of values[i].
  void (*pack_bytes)(uint8_t* out, const int32_t* values, int n);
  // out[i] = 1 where flags[i] is not 0; other bytes are left as they are.
  void (*mark_bytes)(uint8_t* out, const int32_t* flags, int n);
};

namespace plain {

inline DifferenceSums EnergiesAt(const int32_t* p0, const int32_t* p1, const int32_t* p2,
                                 const int32_t* p3, int x) {
  return {p0[x], p1[x], p2[x], p3[x]};
}

inline void DiagonalEnergies(int32_t* values, int n) {
  for (int i = 0; i < n; ++i) values[i] = DiagonalEnergy(values[i]);
}

inline void Codes(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3, int n,
                  int32_t* codes) {
  for (int x = 0; x < n; ++x) codes[x] = DifferenceOrientation(EnergiesAt(p0, p1, p2, p3, x)).code;
}

inline void CodesAndCoherence(const int32_t* p0, const int32_t* p1, const int32_t* p2,
                              const int32_t* p3, int n, int32_t* codes, int32_t* coherence,
                              int32_t weak) {
  for (int x = 0; x < n; ++x) {
    const OrientationEstimate estimate = DifferenceOrientation(EnergiesAt(p0, p1, p2, p3, x));
    codes[x] = estimate.code;
    coherence[x] = estimate.largest <= weak ? 255 : DirectionCoherence(estimate);
  }
}

inline void Anisotropy(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3,
                       int n, int32_t* anisotropy) {
  for (int x = 0; x < n; ++x) {
    const EnergySpread spread = SpreadOfEnergies(EnergiesAt(p0, p1, p2, p3, x));
    const int64_t t = spread.deviation / 4 * 160;
    anisotropy[x] = int32_t(spread.mean >= 1 ? std::min<int64_t>(63, t / spread.mean)
                            : t >= 1         ? 63
                                             : 0);
  }
}

inline void Flatness(const int32_t* p0, const int32_t* p1, const int32_t* p2, const int32_t* p3,
                     int n, int32_t* flat) {
  for (int x = 0; x < n; ++x) {
    const EnergySpread spread = SpreadOfEnergies(EnergiesAt(p0, p1, p2, p3, x));
    flat[x] = 25 * (spread.deviation / 4) < 3 * spread.mean ? -1 : 0;
  }
}

[[gnu::always_inline]] inline void PackBytes(uint8_t* __restrict out,
                                             const int32_t* __restrict values, int n) {
  for (int i = 0; i < n; ++i) out[i] = uint8_t(values[i]);
}

[[gnu::always_inline]] inline void MarkBytes(uint8_t* __restrict out,
                                             const int32_t* __restrict flags, int n) {
  for (int i = 0; i < n; ++i) out[i] = flags[i] ? 1 : out[i];
}

}  // namespace plain

inline constexpr EnergyKernels kPlainEnergyKernels = {
    .diagonal_energies = plain::DiagonalEnergies,
    .codes = plain::Codes,
    .codes_and_coherence = plain::CodesAndCoherence,
    .anisotropy = plain::Anisotropy,
    .flatness = plain::Flatness,
    .pack_bytes = plain::PackBytes,
    .mark_bytes = plain::MarkBytes,
};

}  // namespace kernels
}  // namespace zentrova
