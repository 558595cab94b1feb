// Exported capture entry point over the platform's default scanner.
#include "device/default_scanner.h"
#include "device/get_finger.h"
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetFinger(int32_t port, uint8_t* image,
                                                        uint8_t* feature) {
  zentrova::DefaultScanner scanner;
  return zentrova::GetFinger(scanner, port, image, feature);
}
