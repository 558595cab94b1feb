void DeviationRow(const uint8_t* __restrict mean, const uint8_t* __restrict source, int width,
                  uint8_t* __restrict out) {
  plain::DeviationRow(mean, source, width, out);
}

int StretchRow(uint8_t* row, const uint8_t* __restrict source, const int32_t* __restrict deviation,
               int width, int16_t flat_spread) {
  return plain::StretchRow(row, source, deviation, width, flat_spread);
}

constexpr ContrastKernels kContrastKernels = {
    .deviation_row = DeviationRow,
    .stretch_row = StretchRow,
};
