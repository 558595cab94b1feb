/*
 * Scrambles a caller's buffer in place; a second call with the same length restores it.
 */
#include <cstdint>

#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CDECL Encoder(uint8_t* buffer, int32_t length) {
  if (buffer == nullptr || length <= 0) return 0;
  zentrova::ApplyKeystream(buffer, buffer, length);
  // Depends on the length alone, not on the data.
  return zentrova::KeystreamByte(length - 1);
}
