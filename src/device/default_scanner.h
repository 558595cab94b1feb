// The scanner a capture uses when the application names none: the device
// library of the platform. This platform has none, so no scanner opens.
#pragma once

#include "device/scanner.h"

namespace zentrova {

class DefaultScanner final : public Scanner {
 public:
  int32_t Open(int32_t port) override;
  int32_t Capture(int32_t handle, int32_t setting, uint8_t* raw) override;
  int32_t Correct(const uint8_t* raw, uint8_t* image) override;
  int32_t Close(int32_t handle) override;
};

}  // namespace zentrova
