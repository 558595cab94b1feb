// The scanner on Linux: the first capture-capable devices that libfprint
// finds, driven through its synchronous interface. libfprint is loaded the
// first time a scanner opens (libzentrova does not link it, nor GLib); when
// it cannot be loaded no scanner opens.
//
// Port n is the n-th device (from 0) in libfprint's list that can capture
// images; devices that only match prints on the chip are skipped. Only one
// scanner of the process is open at a time: libfprint's synchronous calls
// all run on GLib's one default main context, so while one thread captures,
// Open elsewhere fails at once (GetFinger returns -2) instead of waiting.
//
// The capture setting is a time-out in tenths of a second for the whole
// capture, finger detection included (50: five seconds); 0 or less waits
// without limit. The raw frame is laid out as captured_frame.h describes.
#pragma once

#include <memory>
#include <mutex>

#include "device/scanner.h"

namespace zentrova {

class LibfprintScanner final : public Scanner {
 public:
  static constexpr int32_t kHandle = 1;

  LibfprintScanner() = default;
  // A scanner over the libfprint of another file name instead of
  // libfprint-2.so.2 (the tests name one that does not exist).
  explicit LibfprintScanner(const char* library);
  LibfprintScanner(const LibfprintScanner&) = delete;
  LibfprintScanner& operator=(const LibfprintScanner&) = delete;
  // Closes the device if it is still open.
  ~LibfprintScanner() override;

  // Opens the port-th capture device; kNoScannerHandle when libfprint is
  // missing, there is no such device, it fails to open, another scanner of
  // the process is open, or this one already is.
  int32_t Open(int32_t port) override;
  // Waits for a finger and captures one image; 1 when the raw frame holds
  // it, 0 on failure, time-out or another handle.
  int32_t Capture(int32_t handle, int32_t setting, uint8_t* raw) override;
  // CorrectCapturedFrame. Returns 1.
  int32_t Correct(const uint8_t* raw, uint8_t* image) override;
  // Returns 1 when the handle was open, 0 otherwise.
  int32_t Close(int32_t handle) override;

  // Whether libfprint can be loaded in this process.
  static bool Available();

 private:
  // libfprint's interface (a Libfprint of the .cpp), null when not loaded.
  const void* Interface() const;
  bool other_library_ = false;
  std::shared_ptr<const void> other_api_;
  std::unique_lock<std::mutex> session_;
  void* context_ = nullptr;  // FpContext*
  void* device_ = nullptr;   // FpDevice*, owned by context_
};

}  // namespace zentrova
