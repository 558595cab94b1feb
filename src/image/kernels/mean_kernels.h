// Row kernels of the 3 x 3 mean: column sums of three rows, and the means of
// neighbouring column sums.
#pragma once

#include <cstdint>

namespace zentrova::kernels {

struct MeanKernels {
  // column[x] = up[x] + current[x] + down[x].
  void (*add_three_rows)(uint16_t* column, const uint8_t* up, const uint8_t* current,
                         const uint8_t* down, int width);
  // One row of 3 x 3 means from the column sums of `rows` image rows (1, 2 or
  // 3): each pixel the sum of its own and its neighbouring column sums
  // divided by the number of pixels they cover, the first and last columns
  // having one neighbouring column (none when the row is one pixel wide).
  void (*write_row_means)(uint8_t* out, const uint16_t* sums, int width, int rows);
  // out[x] = 255 where the sum of the column sums x - 1 .. x + 1 reaches
  // white_sum, else 0, for 1 <= x <= width - 2; out[0] and out[width - 1]
  // are left as they are.
  void (*majority_row)(uint8_t* out, const uint16_t* sums, int width, uint16_t white_sum);
};

namespace plain {

[[gnu::always_inline]] inline void AddThreeRows(uint16_t* __restrict column,
                                                const uint8_t* __restrict up,
                                                const uint8_t* __restrict current,
                                                const uint8_t* __restrict down, int width) {
  for (int x = 0; x < width; ++x) column[x] = uint16_t(up[x] + current[x] + down[x]);
}

inline void WriteRowMeans(uint8_t* out, const uint16_t* sums, int width, int rows) {
  if (width == 1) {
    out[0] = uint8_t(sums[0] / rows);
    return;
  }
  for (int x = 0; x < width; ++x) {
    const int first = x > 0 ? x - 1 : x;
    const int last = x + 1 < width ? x + 1 : x;
    int sum = 0;
    for (int i = first; i <= last; ++i) sum += sums[i];
    out[x] = uint8_t(sum / ((last - first + 1) * rows));
  }
}

[[gnu::always_inline]] inline void MajorityRow(uint8_t* __restrict out,
                                               const uint16_t* __restrict sums, int width,
                                               uint16_t white_sum) {
  for (int x = 1; x < width - 1; ++x) {
    // At most 9 x 255: 16-bit lanes hold the block sums.
    const uint16_t sum = uint16_t(sums[x - 1] + sums[x] + sums[x + 1]);
    out[x] = sum >= white_sum ? 255 : 0;
  }
}

}  // namespace plain

inline constexpr MeanKernels kPlainMeanKernels = {
    .add_three_rows = plain::AddThreeRows,
    .write_row_means = plain::WriteRowMeans,
    .majority_row = plain::MajorityRow,
};

}  // namespace zentrova::kernels
