// Exported single-block DES helpers for the application's own data.
#include <algorithm>
#include <array>

#include "crypto/des_block.h"
#include "zentrova/zentrova.h"

namespace {

// Run one 8-byte block through DesBlock under the caller's key, in either direction. The padding
// byte is shared: DESEncode0 fills the unused tail with it and DESDecode finds the length by
// searching for it, so both must use the same value.
constexpr uint8_t kDesPadding = 0xFA;

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL DESEncode1(const uint8_t* input, uint8_t* output,
                                                         const uint8_t* key) {
  zentrova::DesBlock(zentrova::kDesEncrypt, input, key, output);
  return 0;
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL DESEncode0(const uint8_t* input, uint8_t* output,
                                                         const uint8_t* key, int32_t len) {
  // The block is built in a local copy, so a short input is never read past len and output may
  // overlap it. With len 3 the block is three input bytes followed by five 0xFA.
  std::array<uint8_t, 8> block;
  block.fill(kDesPadding);
  const int32_t used = std::clamp<int32_t>(len, 0, 8);
  std::copy_n(input, used, block.begin());
  zentrova::DesBlock(zentrova::kDesEncrypt, block.data(), key, output);
  return 0;
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL DESDecode(const uint8_t* input, uint8_t* output,
                                                        const uint8_t* key) {
  zentrova::DesBlock(zentrova::kDesDecrypt, input, key, output);
  // When no 0xFA is found, find returns output + 8 and the result is 8; a 0xFA at index 2 gives 2.
  return static_cast<int32_t>(std::find(output, output + 8, kDesPadding) - output);
}
