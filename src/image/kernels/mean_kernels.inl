void AddThreeRows(uint16_t* __restrict column, const uint8_t* __restrict up,
                  const uint8_t* __restrict current, const uint8_t* __restrict down, int width) {
  plain::AddThreeRows(column, up, current, down, width);
}

// Means of three neighbouring column sums over columns 1 .. width - 2, each
// sum covering kDivisor pixels; the constant divisor lets the compiler
// replace the division by a multiplication over whole vectors.
template <unsigned kDivisor>
void WriteInnerMeans(uint8_t* __restrict out, const uint16_t* __restrict sums, int width) {
  for (int x = 1; x < width - 1; ++x) {
    // 16-bit throughout (at most 9 x 255), so the vectors hold many lanes.
    const uint16_t sum = uint16_t(sums[x - 1] + sums[x] + sums[x + 1]);
    out[x] = uint8_t(sum / uint16_t(kDivisor));
  }
}

void WriteRowMeans(uint8_t* out, const uint16_t* sums, int width, int rows) {
  switch (rows) {
    case 3:
      WriteInnerMeans<9>(out, sums, width);
      break;
    case 2:
      WriteInnerMeans<6>(out, sums, width);
      break;
    default:
      WriteInnerMeans<3>(out, sums, width);
      break;
  }
  if (width == 1) {
    out[0] = uint8_t(sums[0] / rows);
    return;
  }
  out[0] = uint8_t((sums[0] + sums[1]) / (2 * rows));
  out[width - 1] = uint8_t((sums[width - 2] + sums[width - 1]) / (2 * rows));
}

void MajorityRow(uint8_t* out, const uint16_t* sums, int width, uint16_t white_sum) {
  plain::MajorityRow(out, sums, width, white_sum);
}

constexpr MeanKernels kMeanKernels = {
    .add_three_rows = AddThreeRows,
    .write_row_means = WriteRowMeans,
    .majority_row = MajorityRow,
};
