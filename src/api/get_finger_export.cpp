// Exported capture entry point over the platform's default scanner.
#include "device/get_finger.h"
#include "zentrova/zentrova.h"

#if defined(__linux__)
#include "device/libfprint_scanner_linux.h"
#else
#include "device/default_scanner.h"
#endif

// Picks the scanner type when compiled, then runs the shared capture routine over it. The scanner
// object is local to the call, so no scanner state is carried to the next one.
extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetFinger(int32_t port, uint8_t* image,
                                                        uint8_t* feature) {
#if defined(__linux__)
  zentrova::LibfprintScanner scanner;
#else
  zentrova::DefaultScanner scanner;
#endif
  return zentrova::GetFinger(scanner, port, image, feature);
}
