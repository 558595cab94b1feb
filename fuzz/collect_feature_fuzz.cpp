#include <cstring>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

namespace {

constexpr int kSize = ZENTROVA_TEMPLATE_SIZE;

int16_t Get(const uint8_t* t, int offset) {
  return int16_t(uint16_t(t[offset] | (t[offset + 1] << 8)));
}

void Put(uint8_t* t, int offset, int value) {
  t[offset] = uint8_t(value & 0xFF);
  t[offset + 1] = uint8_t((value >> 8) & 0xFF);
}

// Random templates hardly ever match each other, so the merge would rarely
// run. Here the first template gets 12 to 57 minutiae, brought inside the
// image but for every eighth one, which keeps its arbitrary coordinates; the
// second and third take those minutiae shifted a little, and keep their own
// header and singular points.
void MakeImpressions(uint8_t t[3][kSize], int shift) {
  Put(t[0], 22, 12 + t[0][22] % 46);
  for (int i = 0; i < 57; ++i) {
    uint8_t* m = t[0] + 24 + 8 * i;
    if (i % 8 == 7) continue;
    Put(m, 0, 20 + uint16_t(Get(m, 0)) % 240);
    Put(m, 2, 20 + uint16_t(Get(m, 2)) % 280);
  }
  for (int k = 1; k < 3; ++k) {
    std::memcpy(t[k] + 22, t[0] + 22, kSize - 22);
    for (int i = 0; i < 57; ++i) {
      uint8_t* m = t[k] + 24 + 8 * i;
      Put(m, 0, Get(m, 0) + k * shift);
      Put(m, 2, Get(m, 2) - shift);
    }
  }
}

}  // namespace

// The first byte picks whether the templates are brought into range and
// whether they are made impressions of one finger; the rest fill three
// templates in the clear (zero-padded), which are then scrambled as an
// application holds them. The inputs must come back unchanged, and a merged
// template must be valid.
int FuzzCollectFeature(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t t[3][kSize] = {};
  const bool raw = (data[0] & 0x80) != 0;
  const bool related = (data[0] & 0x40) != 0;
  const int shift = data[0] & 0x07;
  ++data, --size;
  const size_t n = size < sizeof t ? size : sizeof t;
  std::memcpy(t, data, n);
  if (!raw)
    for (auto& one : t) MakeTemplateValid(one);
  if (related) MakeImpressions(t, shift);
  uint8_t before[3][kSize];
  for (int k = 0; k < 3; ++k) Encoder(t[k], kSize);
  std::memcpy(before, t, sizeof t);
  uint8_t merged[kSize] = {};
  const int result = CollectFeature(t[0], t[1], t[2], merged);
  if (std::memcmp(before, t, sizeof t) != 0) __builtin_trap();
  if (result == ZENTROVA_OK && MatchFinger(merged, merged, 0) == ZENTROVA_INVALID) __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzCollectFeature)
