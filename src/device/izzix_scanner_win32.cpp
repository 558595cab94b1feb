#include "device/izzix_scanner_win32.h"

#include <windows.h>

namespace zentrova {

namespace {

template <class Operation>
Operation Find(HMODULE library, const char* name) {
  return reinterpret_cast<Operation>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

int32_t IzzixScanner::Open(int32_t port) {
  // The Windows loader serialises loading and counts references, so
  // concurrent captures need no lock of ours. Once loaded, the library is
  // pinned for the life of the process, as an imported one would be: a
  // device library may keep threads or device state that an unload would
  // cut off under a later capture.
  const HMODULE library = LoadLibraryW(library_);
  if (library == nullptr) return kNoScannerHandle;
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(library), &pinned);

  open_ = Find<OpenOperation>(library, "DFP_Open");
  capture_ = Find<CaptureOperation>(library, "DFP_Capture");
  correct_ = Find<CorrectOperation>(library, "DFP_CorrectImage");
  close_ = Find<CloseOperation>(library, "DFP_Close");
  if (open_ == nullptr || capture_ == nullptr || correct_ == nullptr || close_ == nullptr) {
    return kNoScannerHandle;
  }
  return open_(port);
}

int32_t IzzixScanner::Capture(int32_t handle, int32_t setting, uint8_t* raw) {
  return capture_(handle, setting, raw);
}

int32_t IzzixScanner::Correct(const uint8_t* raw, uint8_t* image) {
  return correct_(raw, image);
}

int32_t IzzixScanner::Close(int32_t handle) {
  return close_(handle);
}

}  // namespace zentrova
