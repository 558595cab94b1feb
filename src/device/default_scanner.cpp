#include "device/default_scanner.h"

namespace zentrova {

// Without a device library there is no device to open; the other operations
// are never reached and do nothing.
int32_t DefaultScanner::Open(int32_t) {
  return kNoScannerHandle;
}
int32_t DefaultScanner::Capture(int32_t, int32_t, uint8_t*) {
  return 0;
}
int32_t DefaultScanner::Correct(const uint8_t*, uint8_t*) {
  return 0;
}
int32_t DefaultScanner::Close(int32_t) {
  return 0;
}

}  // namespace zentrova
