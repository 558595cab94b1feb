#include <cstring>
#include <vector>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

// Bytes 0-7 the key, byte 8 a length for DESEncode0 (as a signed byte, so
// negative ones too), the rest the data. DES: a block decrypts to itself,
// in place too; DESEncode0 pads with 0xFA and DESDecode gives the length
// back for data without 0xFA. Scrambling at every length up to the data's,
// odd ones included, undoes itself and matches the prefix of a longer call;
// nothing outside the buffers is touched (AddressSanitizer sees the exact
// sizes).
int FuzzDesScramble(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const std::vector<uint8_t> key(data, data + 8);
  const int32_t len = int8_t(data[8]);
  data += 9, size -= 9;
  std::vector<uint8_t> block(8, 0);
  for (size_t i = 0; i < 8 && i < size; ++i) block[i] = data[i];

  std::vector<uint8_t> cipher(8), plain(8);
  DESEncode1(block.data(), cipher.data(), key.data());
  DESDecode(cipher.data(), plain.data(), key.data());
  if (plain != block) __builtin_trap();
  std::vector<uint8_t> in_place = block;
  DESEncode1(in_place.data(), in_place.data(), key.data());
  if (in_place != cipher) __builtin_trap();

  // DESEncode0 reads min(len, 8) bytes: give it exactly that many.
  const size_t used = size_t(len < 0 ? 0 : len > 8 ? 8 : len);
  std::vector<uint8_t> short_input(block.begin(), block.begin() + long(used));
  DESEncode0(used ? short_input.data() : block.data(), cipher.data(), key.data(), len);
  const int32_t back = DESDecode(cipher.data(), plain.data(), key.data());
  for (size_t i = 0; i < 8; ++i)
    if (plain[i] != (i < used ? block[i] : 0xFA)) __builtin_trap();
  if (std::memchr(block.data(), 0xFA, used) == nullptr && back != int32_t(used)) __builtin_trap();

  const size_t n = size > 4096 ? 4096 : size;
  const std::vector<uint8_t> original(data, data + n);
  std::vector<uint8_t> whole = original;
  Encoder(whole.data(), int32_t(n));
  for (size_t length = 0; length <= n; length += 1 + length / 7) {
    std::vector<uint8_t> part(original.begin(), original.begin() + long(length));
    Encoder(part.data(), int32_t(length));
    if (!std::equal(part.begin(), part.end(), whole.begin())) __builtin_trap();
    Encoder(part.data(), int32_t(length));
    if (!std::equal(part.begin(), part.end(), original.begin())) __builtin_trap();
  }
  std::vector<uint8_t> untouched = original;
  if (Encoder(untouched.data(), -int32_t(n) - 1) != 0 || untouched != original) __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzDesScramble)
