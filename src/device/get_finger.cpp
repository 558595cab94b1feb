/*
 * Takes one print through opening, capture, correction and template extraction, holding the
 * scanner handle until the extraction has finished.
 */
#include "device/get_finger.h"

#include <memory>
#include <new>

#include "extract/extract_features.h"
#include "image/working_memory.h"
#include "zentrova/zentrova.h"

namespace zentrova {

int32_t GetFinger(Scanner& scanner, int32_t port, uint8_t* image, uint8_t* feature) {
  const int32_t handle = scanner.Open(port);
  if (handle == kNoScannerHandle) return ZENTROVA_DEVICE_ERROR;

  std::unique_ptr<uint8_t[]> raw = NewUninitialisedArray<uint8_t>(kRawFrameSize);
  if (raw == nullptr) {
    scanner.Close(handle);
    return ZENTROVA_NO_MEMORY;
  }
  if (scanner.Capture(handle, kCaptureSetting, raw.get()) != 1) {
    raw.reset();
    scanner.Close(handle);
    return ZENTROVA_DEVICE_ERROR;
  }
  scanner.Correct(raw.get(), image);
  // The 120800-byte frame is no longer needed once corrected, so it is not held while the
  // extraction runs.
  raw.reset();

  const int32_t result = ExtractFeatures(image, feature);
  scanner.Close(handle);
  return result;
}

}  // namespace zentrova
