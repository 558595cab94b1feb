// The comparison is on bytes, so vectors hold a lane per pixel.
void MarkClear(const uint8_t* __restrict coherence, int width, int limit,
               uint8_t* __restrict clear) {
  if (limit <= 0) {
    std::fill_n(clear, width, uint8_t{0});
    return;
  }
  const uint8_t highest_clear = uint8_t(std::min(limit - 1, 255));
  for (int x = 0; x < width; ++x) clear[x] = coherence[x] <= highest_clear ? 1 : 0;
}

void MarkUnclear(uint8_t* marks, const int32_t* clear, int width, int32_t majority) {
  plain::MarkUnclear<int32_t>(marks, clear, width, majority);
}

// In vector lanes of 16 bits.
void MarkUnclearNarrow(uint8_t* marks, const uint16_t* clear, int width, uint16_t majority) {
  plain::MarkUnclear<uint16_t>(marks, clear, width, majority);
}

// Branch-free: a background pixel ORs in all ones (255), any other keeps its
// value, so the loop runs as vector ORs.
void WhitenBackground(uint8_t* __restrict out, const uint8_t* __restrict marks, int width) {
  static_assert(kBackgroundBit == 0x80);
  for (int x = 0; x < width; ++x) {
    // The background bit is the top bit: 0 - bit is 0 or all ones.
    out[x] |= uint8_t(0 - (marks[x] >> 7));
  }
}

constexpr MarkKernels kMarkKernels = {
    .mark_clear = MarkClear,
    .mark_unclear = MarkUnclear,
    .mark_unclear_narrow = MarkUnclearNarrow,
    .whiten_background = WhitenBackground,
};
