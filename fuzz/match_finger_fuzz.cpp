#include <cstring>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

namespace {

// Most raw byte strings fail validation at once; bringing the checked fields
// into range lets the input reach the matcher while coordinates, singular
// points and ridge spacing stay arbitrary.
void MakeValid(uint8_t* t) {
  auto put = [&](int offset, int value) {
    t[offset] = uint8_t(value & 0xFF);
    t[offset + 1] = uint8_t((value >> 8) & 0xFF);
  };
  put(0, t[0] % 5);
  put(2, t[2]);
  put(4, int(int8_t(t[4])) % 3);
  const int count = int(int8_t(t[22])) % 58;
  put(22, count);
  for (int i = 0; i < 57; ++i) {
    uint8_t* m = t + 24 + 8 * i;
    m[5] &= 0x7F;
    const int direction = (m[6] | (m[7] << 8)) % 360;
    m[6] = uint8_t(direction & 0xFF);
    m[7] = uint8_t(direction >> 8);
  }
}

}  // namespace

// The first byte picks the level and whether the templates are brought into
// range; the rest fill two templates in the clear (zero-padded), which are
// then scrambled as an application holds them. Whatever the result, both
// buffers must come back unchanged.
int FuzzMatchFinger(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t a[ZENTROVA_TEMPLATE_SIZE] = {}, b[ZENTROVA_TEMPLATE_SIZE] = {};
  const int level = int(data[0] % 8) - 1;
  const bool raw = (data[0] & 0x80) != 0;
  ++data, --size;
  const size_t n = size < 2 * sizeof a ? size : 2 * sizeof a;
  for (size_t i = 0; i < n; ++i) (i < sizeof a ? a[i] : b[i - sizeof a]) = data[i];
  if (!raw) MakeValid(a), MakeValid(b);
  Encoder(a, sizeof a);
  Encoder(b, sizeof b);
  uint8_t a0[sizeof a], b0[sizeof b];
  std::memcpy(a0, a, sizeof a);
  std::memcpy(b0, b, sizeof b);
  int32_t score = 0;
  MatchFingerScore(a, b, level, &score);
  MatchFinger(b, a, level);
  MatchFinger(a, a, level);
  if (std::memcmp(a, a0, sizeof a) != 0 || std::memcmp(b, b0, sizeof b) != 0) __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzMatchFinger)
