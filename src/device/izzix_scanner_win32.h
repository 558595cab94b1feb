// The scanner vendor's device library, IZZIX.dll, reached by name: it is
// loaded when a capture first opens the scanner, not through the import
// table, so that an application that only matches templates loads
// Zentrova.dll on a machine without the scanner's driver. A library that is
// missing, or lacks one of the four operations, opens no scanner.
#pragma once

#include "device/scanner.h"

namespace zentrova {

class IzzixScanner final : public Scanner {
 public:
  static constexpr const wchar_t* kLibraryName = L"IZZIX.dll";

  // library: the device library's file name, searched for as Windows
  // searches for DLLs.
  explicit IzzixScanner(const wchar_t* library = kLibraryName) : library_(library) {}

  // Loads the library and finds its operations, then opens the scanner on
  // port; kNoScannerHandle when any of that fails.
  int32_t Open(int32_t port) override;
  // The device library's operations; only reached after Open succeeded.
  int32_t Capture(int32_t handle, int32_t setting, uint8_t* raw) override;
  int32_t Correct(const uint8_t* raw, uint8_t* image) override;
  int32_t Close(int32_t handle) override;

 private:
  // The device library's operations, caller-cleans convention.
  using OpenOperation = int32_t(__cdecl*)(int32_t port);
  using CaptureOperation = int32_t(__cdecl*)(int32_t handle, int32_t setting, uint8_t* raw);
  using CorrectOperation = int32_t(__cdecl*)(const uint8_t* raw, uint8_t* image);
  using CloseOperation = int32_t(__cdecl*)(int32_t handle);

  const wchar_t* library_;
  OpenOperation open_ = nullptr;
  CaptureOperation capture_ = nullptr;
  CorrectOperation correct_ = nullptr;
  CloseOperation close_ = nullptr;
};

}  // namespace zentrova
