/*
 * Captures fingerprint images through libfprint, which is loaded by name at run time.
 * LoadLibfprint fills a table of function pointers, and Open, Capture and Close work through the
 * table that Interface picks. Open takes a process-wide lock and opens a device, Capture stores
 * one image as a raw frame, and Close gives back device, context and lock. Correct needs no open
 * device, since it works on the raw frame alone.
 */
#include "device/libfprint_scanner_linux.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <optional>

#include "device/captured_frame.h"
#include "device/shared_library_linux.h"

namespace zentrova {

namespace {

// The parts of libfprint's and GLib's interface that a capture uses, all
// objects opaque. GPtrArray and GError are GLib's public structures.
struct PointerArray {
  // Order and types must match the start of GLib's GPtrArray, because Open reads the library's own
  // array through this structure.
  void** data;
  uint32_t length;
};
struct Error {
  uint32_t domain;
  int32_t code;
  char* message;
};
using SourceFunction = int (*)(void* data);

// Symbols are looked up by name only, so a signature that differs from the library's would still
// resolve and go wrong at the call.
struct Libfprint {
  void* (*context_new)();
  PointerArray* (*context_get_devices)(void* context);
  int (*device_supports_capture)(void* device);
  int (*device_open_sync)(void* device, void* cancellable, Error** error);
  int (*device_close_sync)(void* device, void* cancellable, Error** error);
  void* (*device_capture_sync)(void* device, int wait_for_finger, void* cancellable, Error** error);
  uint32_t (*image_get_width)(void* image);
  uint32_t (*image_get_height)(void* image);
  // The only floating-point value crossing the boundary: taken bit for bit.
  double (*image_get_ppmm)(void* image);
  const uint8_t* (*image_get_data)(void* image, size_t* length);
  void (*object_unref)(void* object);
  void (*error_free)(Error* error);
  void* (*cancellable_new)();
  void (*cancellable_cancel)(void* cancellable);
  uint32_t (*timeout_add)(uint32_t milliseconds, SourceFunction function, void* data);
  int (*source_remove)(uint32_t source);
};

std::optional<Libfprint> LoadLibfprint(const char* name) {
  void* library = OpenSharedLibrary({name});
  if (library == nullptr) return std::nullopt;
  Libfprint api;
  const bool complete =
      Resolve(library, "fp_context_new", api.context_new) &&
      Resolve(library, "fp_context_get_devices", api.context_get_devices) &&
      Resolve(library, "fp_device_supports_capture", api.device_supports_capture) &&
      Resolve(library, "fp_device_open_sync", api.device_open_sync) &&
      Resolve(library, "fp_device_close_sync", api.device_close_sync) &&
      Resolve(library, "fp_device_capture_sync", api.device_capture_sync) &&
      Resolve(library, "fp_image_get_width", api.image_get_width) &&
      Resolve(library, "fp_image_get_height", api.image_get_height) &&
      Resolve(library, "fp_image_get_ppmm", api.image_get_ppmm) &&
      Resolve(library, "fp_image_get_data", api.image_get_data) &&
      // GLib comes with libfprint; its symbols resolve through the same handle.
      Resolve(library, "g_object_unref", api.object_unref) &&
      Resolve(library, "g_error_free", api.error_free) &&
      Resolve(library, "g_cancellable_new", api.cancellable_new) &&
      Resolve(library, "g_cancellable_cancel", api.cancellable_cancel) &&
      Resolve(library, "g_timeout_add", api.timeout_add) &&
      Resolve(library, "g_source_remove", api.source_remove);
  // One missing symbol rejects the whole library, so users of the table need not test single
  // pointers.
  if (!complete) return std::nullopt;
  return api;
}

// Loaded once, on the first call, for the life of the process.
const Libfprint* Api() {
  // C++ initialises a local static once even when threads race here. A failed load is remembered
  // too and not tried again.
  static const std::optional<Libfprint> api = LoadLibfprint("libfprint-2.so.2");
  return api ? &*api : nullptr;
}

// Held while a scanner of the process is open.
std::mutex& SessionMutex() {
  static std::mutex mutex;
  return mutex;
}

// Accepts null, as left by calls that succeeded, and resets the caller's pointer so that it cannot
// be freed twice.
void FreeError(const Libfprint& api, Error*& error) {
  if (error != nullptr) api.error_free(error);
  error = nullptr;
}

// Cancels a capture when its time is up; runs on the main context that the
// synchronous capture iterates.
struct CaptureTimer {
  const Libfprint* api;
  void* cancellable;
  bool fired = false;
};
int OnCaptureTimeout(void* data) {
  auto* timer = static_cast<CaptureTimer*>(data);
  timer->fired = true;
  timer->api->cancellable_cancel(timer->cancellable);
  return 0;  // the source goes with this one call
}

}  // namespace

bool LibfprintScanner::Available() {
  return Api() != nullptr;
}

// other_library_ is set even if loading fails. Interface then returns null and Open fails, rather
// than falling back to the default library.
LibfprintScanner::LibfprintScanner(const char* library) : other_library_(true) {
  if (std::optional<Libfprint> api = LoadLibfprint(library))
    other_api_ = std::make_shared<const Libfprint>(*api);
}

const void* LibfprintScanner::Interface() const {
  return other_library_ ? other_api_.get() : Api();
}

LibfprintScanner::~LibfprintScanner() {
  // Does nothing if no device is open, so an earlier explicit Close does no harm.
  Close(kHandle);
}

int32_t LibfprintScanner::Open(int32_t port) {
  const auto* api = static_cast<const Libfprint*>(Interface());
  if (api == nullptr || port < 0 || device_ != nullptr) return kNoScannerHandle;
  // A second scanner fails at once instead of waiting. Until the device is open the lock stays
  // local, so every early return releases it.
  std::unique_lock<std::mutex> session(SessionMutex(), std::try_to_lock);
  if (!session.owns_lock()) return kNoScannerHandle;

  // A new context per opening: it lists the devices present now (and reads
  // the virtual devices' settings from the environment now).
  void* context = api->context_new();
  if (context == nullptr) return kNoScannerHandle;
  void* device = nullptr;
  if (const PointerArray* devices = api->context_get_devices(context)) {
    // port counts only devices that can capture. If the first of three cannot, port 1 skips it,
    // lowers remaining to 0 at the second and picks the third. A port past the end leaves device
    // null.
    int32_t remaining = port;
    for (uint32_t i = 0; i < devices->length && device == nullptr; ++i) {
      if (!api->device_supports_capture(devices->data[i])) continue;
      if (remaining-- == 0) device = devices->data[i];
    }
  }
  Error* error = nullptr;
  if (device == nullptr || !api->device_open_sync(device, nullptr, &error)) {
    FreeError(*api, error);
    api->object_unref(context);
    return kNoScannerHandle;
  }
  session_ = std::move(session);
  // No reference of its own is taken on the device, so the context it came from is kept until
  // Close is done with it.
  context_ = context;
  device_ = device;
  return kHandle;
}

int32_t LibfprintScanner::Capture(int32_t handle, int32_t setting, uint8_t* raw) {
  const auto* api = static_cast<const Libfprint*>(Interface());
  if (api == nullptr || handle != kHandle || device_ == nullptr) return 0;

  CaptureTimer timer{api, api->cancellable_new()};
  uint32_t timeout = 0;
  // setting counts tenths of a second: 50 gives 5000 ms. The product is formed in 64 bits and
  // capped, since large settings exceed 32 bits. Zero or less starts no timer, so the wait has no
  // time limit.
  if (setting > 0) {
    const uint32_t milliseconds = uint32_t(std::min<int64_t>(int64_t(setting) * 100, UINT32_MAX));
    timeout = api->timeout_add(milliseconds, OnCaptureTimeout, &timer);
  }
  Error* error = nullptr;
  void* image = api->device_capture_sync(device_, 1, timer.cancellable, &error);
  // A timer that fired has already removed its source. One that did not must go now, because its
  // callback would use the local timer after this function returns.
  if (timeout != 0 && !timer.fired) api->source_remove(timeout);
  api->object_unref(timer.cancellable);
  FreeError(*api, error);
  if (image == nullptr) return 0;

  const uint32_t width = api->image_get_width(image);
  const uint32_t height = api->image_get_height(image);
  size_t length = 0;
  const uint8_t* pixels = api->image_get_data(image, &length);
  const int32_t dpi =
      DotsPerInchFromPixelsPerMillimetreBits(std::bit_cast<uint64_t>(api->image_get_ppmm(image)));
  // The limits keep the casts to int32_t in range and the product, at most 65535 x 65535 =
  // 4294836225, within a 32-bit size_t.
  const bool whole = pixels != nullptr && width <= 65535 && height <= 65535 &&
                     length >= size_t(width) * size_t(height);
  const bool stored =
      whole && StoreCapturedFrame(pixels, int32_t(width), int32_t(height), dpi, raw);
  // Released only after storing, because pixels points into the image's own memory.
  api->object_unref(image);
  return stored ? 1 : 0;
}

int32_t LibfprintScanner::Correct(const uint8_t* raw, uint8_t* image) {
  CorrectCapturedFrame(raw, image);
  return 1;
}

int32_t LibfprintScanner::Close(int32_t handle) {
  const auto* api = static_cast<const Libfprint*>(Interface());
  if (api == nullptr || handle != kHandle || device_ == nullptr) return 0;
  Error* error = nullptr;
  // The result is not looked at: context and lock are given up even if closing the device fails.
  api->device_close_sync(device_, nullptr, &error);
  FreeError(*api, error);
  api->object_unref(context_);
  context_ = nullptr;
  device_ = nullptr;
  // Assigning an empty lock unlocks the mutex, last, so no other scanner can open before this
  // device is closed. A std::mutex must be unlocked by the thread that locked it, so Close belongs
  // on the thread that called Open.
  session_ = std::unique_lock<std::mutex>();
  return 1;
}

}  // namespace zentrova
