// Single-block DES (FIPS 46) with a caller-supplied key.
#pragma once

#include <cstdint>

namespace zentrova {

inline constexpr int kDesEncrypt = 1;
inline constexpr int kDesDecrypt = 2;

// output = DES encryption (mode kDesEncrypt) or decryption (kDesDecrypt) of
// the 8-byte input under the 8-byte key, whose parity bits are ignored.
// input and output may be the same buffer. The subkeys live on the stack of
// the call, so concurrent calls are independent.
void DesBlock(int mode, const uint8_t* input, const uint8_t* key, uint8_t* output);

}  // namespace zentrova
