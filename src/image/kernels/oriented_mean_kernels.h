// The row kernel of the oriented means: one row of a pass, every pixel the
// weighted mean of its neighbourhood under the direction kernel of its code
// (the 3 x 3 mean for codes without one), from copies of the rows around it
// laid out at a fixed pitch.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "image/bounded_quotient.h"
#include "image/direction_kernels.h"
#include "image/lane_order.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zentrova {

// Marks a pixel that an oriented-mean pass leaves as it is.
inline constexpr uint8_t kKeepPixel = 0xFF;

// Codes 0 .. 119 have a direction kernel; any other code means the 3 x 3 mean.
constexpr bool HasDirectionKernel(int code) {
  return code >= 0 && code < kDirectionCodes;
}

namespace kernels {

// The pitch of the row copies the row kernel reads.
inline constexpr int kOrientedMeanPitch = 320;
// The widest group of neighbouring pixels any table computes at once (16
// pixels of 16-bit cells): the narrowest row the kernel takes.
inline constexpr int kOrientedMeanGroup = 16;

// What one row of a pass reads and writes: the row's pixel 0 in the 16-bit
// copies of rows y - 6 .. y + 6 (one after another at kOrientedMeanPitch,
// with zero cells past the image on every side) and at the same place in a
// mask that is 1 inside the image and 0 past it, the row's codes and its
// output.
struct OrientedMeanRow {
  const uint16_t* centre;
  const uint16_t* inside;
  const uint8_t* codes;
  uint8_t* out;
};

struct OrientedMeanKernels {
  // Sets out[x] of every pixel whose code is not kKeepPixel to its oriented
  // mean, cells past the image left out of both the weighted sum and the
  // weight total (the sum of the kernel over the mask), truncated. Columns
  // begin .. end - 1 must reach no cell past the image (begin == end when
  // none is known to). Needs kOrientedMeanGroup <= width <=
  // kOrientedMeanPitch - 12.
  void (*write_row)(const OrientedMeanRow& row, int begin, int end, int width);
  // first[i] = second[i] = pixels[i] for i < n: a row's two copies.
  void (*widen_twice)(const uint8_t* pixels, int n, uint16_t* first, uint16_t* second);
};

namespace oriented_mean_tables {

// The kernels as offsets into rows laid out at kOrientedMeanPitch, so that a tap is
// one load at a fixed distance from its pixel.
struct RingKernel {
  uint32_t centre = 0;
  int taps = 0;
  std::array<int32_t, kMaxKernelTaps> offset{};
  std::array<uint32_t, kMaxKernelTaps> weight{};
};

constexpr std::array<RingKernel, kDirectionCodes> MakeRingKernels() {
  std::array<RingKernel, kDirectionCodes> kernels{};
  for (int code = 0; code < kDirectionCodes; ++code) {
    const DirectionKernel k = KernelForCode(code);
    RingKernel& ring = kernels[size_t(code)];
    ring.centre = uint32_t(k.centre);
    ring.taps = k.taps;
    for (int i = 0; i < k.taps; ++i) {
      ring.offset[size_t(i)] = k.dy[i] * kOrientedMeanPitch + k.dx[i];
      ring.weight[size_t(i)] = uint32_t(k.weight[i]);
    }
  }
  return kernels;
}

constexpr std::array<RingKernel, kDirectionCodes> kRingKernels = MakeRingKernels();

// Neighbouring codes have nearly the same cells with different weights: the
// kernels of any kWindowCodes consecutive codes (modulo 120) together use at
// most kMaxWindowTaps stored cells. A group of pixels whose codes all lie in
// one such window is computed in one sweep over those cells, each pixel
// taking its own code's weight of every cell (0 where its kernel has none).
constexpr int kWindowCodes = 8;
constexpr int kMaxWindowTaps = 18;
// Most groups hold codes that lie within the first half of a window; they
// need only the cells of those codes.
constexpr int kNarrowCodes = kWindowCodes / 2;

// The kernels of codes first .. first + kWindowCodes - 1 over the union of
// their cells: per cell its offset at kOrientedMeanPitch and the weight of each code
// (in the order of the codes); cells past `taps` weigh 0.
struct WindowKernel {
  std::array<uint32_t, kWindowCodes> centre{};
  int taps = 0;
  // The cells of the first kNarrowCodes codes come first: this many.
  int narrow_taps = 0;
  std::array<int32_t, kMaxWindowTaps> offset{};
  std::array<std::array<uint32_t, kWindowCodes>, kMaxWindowTaps> weight{};
};

constexpr int WindowCode(int first, int j) {
  return (first + j) % kDirectionCodes;
}

// The place of `offset` among the first `taps` of `offsets`, appended when
// it is not there yet.
template <size_t N>
constexpr int CellSlot(std::array<int32_t, N>& offsets, int& taps, int32_t offset) {
  int slot = 0;
  while (slot < taps && offsets[size_t(slot)] != offset) ++slot;
  if (slot == taps) offsets[size_t(taps++)] = offset;
  return slot;
}

constexpr bool EveryWindowFits() {
  for (int first = 0; first < kDirectionCodes; ++first) {
    std::array<int32_t, kWindowCodes * kMaxKernelTaps> offsets{};
    int taps = 0;
    for (int j = 0; j < kWindowCodes; ++j) {
      const RingKernel& k = kRingKernels[size_t(WindowCode(first, j))];
      for (int i = 0; i < k.taps; ++i) CellSlot(offsets, taps, k.offset[size_t(i)]);
    }
    if (taps > kMaxWindowTaps) return false;
  }
  return true;
}
static_assert(EveryWindowFits());

constexpr std::array<WindowKernel, kDirectionCodes> MakeWindowKernels() {
  std::array<WindowKernel, kDirectionCodes> windows{};
  for (int first = 0; first < kDirectionCodes; ++first) {
    WindowKernel& w = windows[size_t(first)];
    for (int j = 0; j < kWindowCodes; ++j) {
      const RingKernel& k = kRingKernels[size_t(WindowCode(first, j))];
      w.centre[size_t(j)] = k.centre;
      for (int i = 0; i < k.taps; ++i)
        w.weight[size_t(CellSlot(w.offset, w.taps, k.offset[size_t(i)]))][size_t(j)] =
            k.weight[size_t(i)];
      if (j == kNarrowCodes - 1) w.narrow_taps = w.taps;
    }
  }
  return windows;
}

constexpr std::array<WindowKernel, kDirectionCodes> kWindowKernels = MakeWindowKernels();

// The same windows with their cells in pairs, for multiplying 16-bit cell
// sums by 16-bit weights with the products of a pair added into one 32-bit
// lane. Slot 0 is the centre, slots 1 .. taps the window's cells; each pair
// of slots 2p, 2p + 1 has, per code, the two weights in one 32-bit word (the
// first in the lower-addressed half), 0 past the slots in use. Every weight
// is below 2^15 and a cell with its mirror sums to at most 510, so a pair's
// products add up exactly in a signed 32-bit lane.
constexpr int kMaxWindowPairs = (kMaxWindowTaps + 2) / 2;

struct PairedWindow {
  int first = 0;  // the window's first code
  int pairs = 0;
  // The pairs the first kNarrowCodes codes need.
  int narrow_pairs = 0;
  std::array<int32_t, 2 * kMaxWindowPairs> offset{};
  // The mirror cells' offsets (-offset), so that either cell is one load
  // at a stored distance.
  std::array<int32_t, 2 * kMaxWindowPairs> mirror{};
  std::array<std::array<uint32_t, kWindowCodes>, kMaxWindowPairs> weight{};
};

constexpr uint32_t WeightPair(uint32_t first, uint32_t second) {
  return std::endian::native == std::endian::little ? first | second << 16 : second | first << 16;
}

constexpr std::array<PairedWindow, kDirectionCodes> MakePairedWindows() {
  std::array<PairedWindow, kDirectionCodes> paired{};
  for (int first = 0; first < kDirectionCodes; ++first) {
    const WindowKernel& w = kWindowKernels[size_t(first)];
    PairedWindow& p = paired[size_t(first)];
    p.first = first;
    p.pairs = (w.taps + 2) / 2;
    p.narrow_pairs = (w.narrow_taps + 2) / 2;
    for (int slot = 1; slot <= w.taps; ++slot) {
      p.offset[size_t(slot)] = w.offset[size_t(slot - 1)];
      p.mirror[size_t(slot)] = -w.offset[size_t(slot - 1)];
    }
    const auto weight = [&](int slot, int j) {
      if (slot == 0) return w.centre[size_t(j)];
      return slot <= w.taps ? w.weight[size_t(slot - 1)][size_t(j)] : 0u;
    };
    for (int pair = 0; pair < p.pairs; ++pair)
      for (int j = 0; j < kWindowCodes; ++j)
        p.weight[size_t(pair)][size_t(j)] =
            WeightPair(weight(2 * pair, j), weight(2 * pair + 1, j));
  }
  return paired;
}

constexpr bool EveryWeightFitsSixteenBits() {
  for (const WindowKernel& w : kWindowKernels) {
    for (const uint32_t centre : w.centre)
      if (centre >= 1u << 15) return false;
    for (const auto& cell : w.weight)
      for (const uint32_t weight : cell)
        if (weight >= 1u << 15) return false;
  }
  return true;
}
static_assert(EveryWeightFitsSixteenBits());

constexpr std::array<PairedWindow, kDirectionCodes> kPairedWindows = MakePairedWindows();

// The same weight pairs code by code: for each window and each of its codes,
// the code's pairs one after another (padded with 0 to a multiple of four),
// for targets that gather a group's weights by transposing its codes' rows.
constexpr int kPaddedPairs = (kMaxWindowPairs + 3) / 4 * 4;
using PairsByCode = std::array<std::array<uint32_t, kPaddedPairs>, kWindowCodes>;

constexpr std::array<PairsByCode, kDirectionCodes> MakePairsByCode() {
  std::array<PairsByCode, kDirectionCodes> by_code{};
  for (int first = 0; first < kDirectionCodes; ++first)
    for (int pair = 0; pair < kMaxWindowPairs; ++pair)
      for (int j = 0; j < kWindowCodes; ++j)
        by_code[size_t(first)][size_t(j)][size_t(pair)] =
            kPairedWindows[size_t(first)].weight[size_t(pair)][size_t(j)];
  return by_code;
}

constexpr std::array<PairsByCode, kDirectionCodes> kPairsByCode = MakePairsByCode();

}  // namespace oriented_mean_tables

namespace plain {

inline void WriteOrientedMeans(const OrientedMeanRow& row, int, int, int width) {
  constexpr int kPitch = kOrientedMeanPitch;
  for (int x = 0; x < width; ++x) {
    const int code = row.codes[x];
    if (code == kKeepPixel) continue;
    const uint16_t* const cells = row.centre + x;
    const uint16_t* const inside = row.inside + x;
    uint32_t sum = 0;
    uint32_t total = 0;
    if (HasDirectionKernel(code)) {
      const DirectionKernel k = KernelForCode(code);
      sum = uint32_t(k.centre) * cells[0];
      total = uint32_t(k.centre) * inside[0];
      for (int i = 0; i < k.taps; ++i) {
        const int offset = k.dy[i] * kPitch + k.dx[i];
        sum += uint32_t(k.weight[i]) * (uint32_t(cells[offset]) + cells[-offset]);
        total += uint32_t(k.weight[i]) * (uint32_t(inside[offset]) + inside[-offset]);
      }
    } else {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          sum += cells[dy * kPitch + dx];
          total += inside[dy * kPitch + dx];
        }
    }
    row.out[x] = uint8_t(sum / total);
  }
}

inline void WidenTwice(const uint8_t* pixels, int n, uint16_t* first, uint16_t* second) {
  for (int i = 0; i < n; ++i) first[i] = second[i] = pixels[i];
}

}  // namespace plain

inline constexpr OrientedMeanKernels kPlainOrientedMeanKernels = {
    .write_row = plain::WriteOrientedMeans,
    .widen_twice = plain::WidenTwice,
};

}  // namespace kernels
}  // namespace zentrova
