// A scanner without hardware: it delivers one 280 x 320 gray frame, held by
// the caller, on every capture. Used where no device is attached (tests, the
// command-line program).
//
// Raw frame layout: the 120800 bytes are a sensor area of 400 rows of 302
// bytes, row after row from the top. The image sits in the window of columns
// 11..290 and rows 40..359; every byte outside it is 255 (nothing touches the
// sensor there). Correction cuts the window out.
#pragma once

#include "device/scanner.h"

namespace zentrova {

class VirtualScanner final : public Scanner {
 public:
  static constexpr int kSensorWidth = 302;
  static constexpr int kSensorHeight = 400;
  static constexpr int kWindowLeft = 11;
  static constexpr int kWindowTop = 40;
  static constexpr int32_t kHandle = 1;

  // frame: 280 x 320 bytes that outlive the scanner; null means that no
  // scanner is attached and Open fails.
  explicit VirtualScanner(const uint8_t* frame) : frame_(frame) {}

  // Opens on any port when a frame is attached and the scanner is not open.
  int32_t Open(int32_t port) override;
  // Writes the frame's raw layout; 0 for another handle or a closed scanner.
  // The setting is accepted and ignored.
  int32_t Capture(int32_t handle, int32_t setting, uint8_t* raw) override;
  // Cuts the image window out of a raw frame. Returns 1.
  int32_t Correct(const uint8_t* raw, uint8_t* image) override;
  // Returns 1 when the handle was open, 0 otherwise.
  int32_t Close(int32_t handle) override;

  bool is_open() const { return open_; }

 private:
  const uint8_t* frame_;
  bool open_ = false;
};

}  // namespace zentrova
