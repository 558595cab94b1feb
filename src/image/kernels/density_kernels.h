// Row kernels of the ridge density: the marks of counted and ridge-edge
// pixels, the density of a row from window counts of them, and the counts
// of foreground and edge pixels that place and measure the central density.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "image/bounded_quotient.h"
#include "image/density_scales.h"
#include "image/direction_kernels.h"
#include "image/orientation_codes.h"

namespace zentrova::kernels {

// A 3 x 3 block of a 0/255 image that sums to kEdgeBlockLow ..
// kEdgeBlockHigh holds both values.
inline constexpr int kEdgeBlockLow = 9;
inline constexpr int kEdgeBlockHigh = 2286;

// Foreground pixels of a row (codes without kBackgroundBit) and the sum of
// their columns.
struct RowForeground {
  int64_t count = 0;
  int64_t column_sum = 0;
};

// Foreground pixels of part of a row, and how many of them are edge pixels.
struct RowEdges {
  int64_t foreground = 0;
  int64_t edges = 0;
};

struct DensityKernels {
  // counted[x] = 1 at foreground pixels, edge[x] = 1 at those whose 3 x 3
  // block (rows above, row, below) is an edge block; both 0 elsewhere and in
  // the first and last columns. Needs width >= 3.
  void (*mark_edges)(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                     const uint8_t* codes, int width, uint8_t* counted, uint8_t* edge);
  // The density of every foreground pixel: DensityDirectionFactor(code) x
  // share / 100 with share = 255 x edges / counted (0 where counted is 0);
  // background pixels keep their value. With `multipliers` (indexed by
  // count, counts up to kEdgeShareLimit) the share is taken as (edges x
  // multiplier) >> kEdgeShareShift.
  void (*write_density)(uint8_t* out, const uint8_t* codes, const int32_t* counted,
                        const int32_t* edges, int width, const uint32_t* multipliers);
  // columns[x] += counted[x] + edges[x] x 2^16 of the entering marks, less
  // the same of the leaving ones (either pair may be null), modulo 2^32: the
  // column sums of both marks in one lane while each stays below 2^16.
  void (*move_mark_columns)(uint32_t* columns, const uint8_t* entering_counted,
                            const uint8_t* entering_edges, const uint8_t* leaving_counted,
                            const uint8_t* leaving_edges, int n);
  // write_density from window sums packed as counted + edges x 2^16.
  void (*write_packed_density)(uint8_t* out, const uint8_t* codes, const uint32_t* sums, int width,
                               const uint32_t* multipliers);
  // The foreground pixels of a row of codes.
  RowForeground (*count_foreground)(const uint8_t* codes, int width);
  // Foreground pixels of columns left .. right (1 <= left, right <= width -
  // 2) and the edge pixels among them.
  RowEdges (*count_edges)(const uint8_t* codes, const uint8_t* above, const uint8_t* row,
                          const uint8_t* below, int left, int right);
};

namespace plain {

[[gnu::always_inline]] inline int BlockSum(const uint8_t* above, const uint8_t* row,
                                           const uint8_t* below, int x) {
  return above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x] + row[x + 1] + below[x - 1] +
         below[x] + below[x + 1];
}

[[gnu::always_inline]] inline void MarkEdges(const uint8_t* __restrict above,
                                             const uint8_t* __restrict row,
                                             const uint8_t* __restrict below,
                                             const uint8_t* __restrict codes, int width,
                                             uint8_t* __restrict counted,
                                             uint8_t* __restrict edge) {
  counted[0] = edge[0] = counted[width - 1] = edge[width - 1] = 0;
  for (int x = 1; x <= width - 2; ++x) {
    const int block = BlockSum(above, row, below, x);
    const uint8_t foreground = (codes[x] & kBackgroundBit) == 0;
    counted[x] = foreground;
    edge[x] = foreground & (block >= kEdgeBlockLow) & (block <= kEdgeBlockHigh);
  }
}

inline void WriteDensity(uint8_t* out, const uint8_t* codes, const int32_t* counted,
                         const int32_t* edges, int width, const uint32_t*) {
  for (int x = 0; x < width; ++x) {
    if (codes[x] & kBackgroundBit) continue;
    const int64_t share = counted[x] == 0 ? 0 : int64_t{edges[x]} * 255 / counted[x];
    out[x] = uint8_t(DensityDirectionFactor(codes[x] & kCodeMask) * share / 100);
  }
}

inline void MoveMarkColumns(uint32_t* columns, const uint8_t* entering_counted,
                            const uint8_t* entering_edges, const uint8_t* leaving_counted,
                            const uint8_t* leaving_edges, int n) {
  for (int x = 0; x < n; ++x) {
    uint32_t column = columns[x];
    if (entering_counted) column += entering_counted[x] + (uint32_t{entering_edges[x]} << 16);
    if (leaving_counted) column -= leaving_counted[x] + (uint32_t{leaving_edges[x]} << 16);
    columns[x] = column;
  }
}

inline void WritePackedDensity(uint8_t* out, const uint8_t* codes, const uint32_t* sums, int width,
                               const uint32_t*) {
  for (int x = 0; x < width; ++x) {
    if (codes[x] & kBackgroundBit) continue;
    const uint32_t counted = sums[x] & 0xFFFF;
    const uint32_t edges = sums[x] >> 16;
    const uint32_t share = counted == 0 ? 0 : edges * 255 / counted;
    out[x] = uint8_t(uint32_t(DensityDirectionFactor(codes[x] & kCodeMask)) * share / 100);
  }
}

inline RowForeground CountForeground(const uint8_t* codes, int width) {
  RowForeground total;
  for (int x = 0; x < width; ++x) {
    if (codes[x] & kBackgroundBit) continue;
    ++total.count;
    total.column_sum += x;
  }
  return total;
}

[[gnu::always_inline]] inline RowEdges CountEdges(const uint8_t* codes, const uint8_t* above,
                                                  const uint8_t* row, const uint8_t* below,
                                                  int left, int right) {
  int32_t foreground = 0, edges = 0;
  for (int x = left; x <= right; ++x) {
    const int32_t sum = BlockSum(above, row, below, x);
    const int32_t is_foreground = (codes[x] & kBackgroundBit) == 0;
    foreground += is_foreground;
    edges += is_foreground & (sum >= kEdgeBlockLow) & (sum <= kEdgeBlockHigh);
  }
  return {foreground, edges};
}

}  // namespace plain

inline constexpr DensityKernels kPlainDensityKernels = {
    .mark_edges = plain::MarkEdges,
    .write_density = plain::WriteDensity,
    .move_mark_columns = plain::MoveMarkColumns,
    .write_packed_density = plain::WritePackedDensity,
    .count_foreground = plain::CountForeground,
    .count_edges = plain::CountEdges,
};

}  // namespace zentrova::kernels
