#include <cstring>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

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
  if (!raw) MakeTemplateValid(a), MakeTemplateValid(b);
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
