// The operations of a fingerprint scanner's device library that a capture
// relies on. The capture entry point receives the scanner per call; the
// platform's default scanner and the virtual scanner implement it.
#pragma once

#include <cstdint>

namespace zentrova {

// Size of one raw frame as the scanner delivers it, before correction.
inline constexpr int kRawFrameSize = 120800;

// The capture setting handed to every Capture call.
inline constexpr int32_t kCaptureSetting = 50;

// A handle value that Open returns when the scanner cannot be opened.
inline constexpr int32_t kNoScannerHandle = -1;

class Scanner {
 public:
  virtual ~Scanner() = default;

  // Opens the scanner on port; returns its handle, kNoScannerHandle on
  // failure. Every other value is a valid handle.
  virtual int32_t Open(int32_t port) = 0;

  // Captures one raw frame into raw (kRawFrameSize bytes); returns 1 when a
  // frame is there, anything else on failure.
  virtual int32_t Capture(int32_t handle, int32_t setting, uint8_t* raw) = 0;

  // Writes the 280 x 320 gray image of a raw frame into image, row after row
  // from the top. The result carries no information.
  virtual int32_t Correct(const uint8_t* raw, uint8_t* image) = 0;

  // Closes the scanner. The result carries no information.
  virtual int32_t Close(int32_t handle) = 0;
};

}  // namespace zentrova
