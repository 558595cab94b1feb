// A stand-in for the scanner vendor's device library IZZIX.dll, for tests:
// its four operations keep the device library's contract (caller-cleans,
// the arguments and results GetFinger relies on) and are steered by
// environment variables, read at every call:
//   IZZIX_STANDIN_FRAME    file holding one raw frame of 120800 bytes, laid
//                          out as the virtual scanner's (device/virtual_scanner.h),
//                          which DFP_Capture delivers; without it, or when
//                          the file does not hold a whole frame, DFP_Capture
//                          returns 0
//   IZZIX_STANDIN_OPEN     "fail": DFP_Open returns -1
//   IZZIX_STANDIN_CAPTURE  a number that DFP_Capture returns at once,
//                          capturing nothing (0 or 2, say)
// DFP_Open hands out the handle 1000 + port. Every call is recorded, one
// line each ("DFP_Open(3)", "DFP_Capture(1003, 50)", "DFP_CorrectImage",
// "DFP_Close(1003)"); IzzixStandinCalls hands the record out and clears it.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "device/virtual_scanner.h"

namespace {

std::mutex record_mutex;
std::string record;

void Record(const std::string& call) {
  const std::lock_guard<std::mutex> lock(record_mutex);
  record += call + "\n";
}

// The variable's value, empty when it is not set.
std::string Setting(const char* name) {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

bool ReadFrame(const std::string& path, uint8_t* raw) {
  if (path.empty()) return false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const size_t read = std::fread(raw, 1, zentrova::kRawFrameSize, file);
  std::fclose(file);
  return read == size_t(zentrova::kRawFrameSize);
}

}  // namespace

extern "C" {

__declspec(dllexport) int32_t __cdecl DFP_Open(int32_t port) {
  Record("DFP_Open(" + std::to_string(port) + ")");
  return Setting("IZZIX_STANDIN_OPEN") == "fail" ? -1 : 1000 + port;
}

__declspec(dllexport) int32_t __cdecl DFP_Capture(int32_t handle, int32_t setting, uint8_t* raw) {
  Record("DFP_Capture(" + std::to_string(handle) + ", " + std::to_string(setting) + ")");
  const std::string told = Setting("IZZIX_STANDIN_CAPTURE");
  if (!told.empty()) return std::atoi(told.c_str());
  return ReadFrame(Setting("IZZIX_STANDIN_FRAME"), raw) ? 1 : 0;
}

__declspec(dllexport) int32_t __cdecl DFP_CorrectImage(const uint8_t* raw, uint8_t* image) {
  Record("DFP_CorrectImage");
  zentrova::VirtualScanner(nullptr).Correct(raw, image);
  return 0;
}

__declspec(dllexport) int32_t __cdecl DFP_Close(int32_t handle) {
  Record("DFP_Close(" + std::to_string(handle) + ")");
  return 0;
}

// Copies the record so far (at most size - 1 bytes, terminated) and clears
// it. Returns the record's full length.
__declspec(dllexport) int32_t __cdecl IzzixStandinCalls(char* out, int32_t size) {
  const std::lock_guard<std::mutex> lock(record_mutex);
  const int32_t length = int32_t(record.size());
  if (size > 0) {
    const size_t n = std::min(record.size(), size_t(size - 1));
    std::memcpy(out, record.data(), n);
    out[n] = '\0';
  }
  record.clear();
  return length;
}

}  // extern "C"
