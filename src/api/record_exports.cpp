// Exported entry points of the whole-finger records.
#include <cstring>
#include <memory>
#include <optional>

#include "extract/record/whole_finger.h"
#include "image/fit_frame.h"
#include "image/working_memory.h"
#include "image/workspace.h"
#include "interop/finger_record.h"
#include "zentrova/record.h"

namespace {

using zentrova::FingerMinutiae;

// Makes a whole-finger record from a gray image: it checks the arguments, brings the image to 500
// dpi, reserves the working memory, extracts the minutiae and serialises them. Each stage returns
// its own code on failure, before the next one starts. The caller's record is written only at the
// end, once it is known to fit, and length is set only on success or when the buffer is too small.
// Local owners release the memory on every path.
int32_t ExtractChecked(const uint8_t* image, int32_t width, int32_t height, int32_t dpi,
                       uint8_t* record, int32_t capacity, int32_t* length) {
  // A null record is accepted with capacity 0, which lets a caller ask for the size; the whole
  // extraction still runs to find it.
  if (image == nullptr || length == nullptr || capacity < 0 ||
      (record == nullptr && capacity > 0)) {
    return ZENTROVA_INVALID;
  }
  if (width < 1 || height < 1 || width > zentrova::kMaxRecordSide ||
      height > zentrova::kMaxRecordSide) {
    return ZENTROVA_EXTRACT_BAD_SIZE;
  }
  if (dpi < zentrova::kMinSourceDpi || dpi > zentrova::kMaxSourceDpi)
    return ZENTROVA_EXTRACT_BAD_RESOLUTION;
  // Sides and resolution are in range, so 0 means a side too long.
  const int resampled_width = zentrova::ResampledSide(width, dpi);
  const int resampled_height = zentrova::ResampledSide(height, dpi);
  // The limit is tested again because a low resolution enlarges the image: at 250 dpi both sides
  // about double, so a side that passed above can be too long now.
  if (resampled_width == 0 || resampled_height == 0 ||
      resampled_width > zentrova::kMaxRecordSide || resampled_height > zentrova::kMaxRecordSide)
    return ZENTROVA_EXTRACT_BAD_SIZE;
  if (resampled_width < zentrova::kMinRecordSide || resampled_height < zentrova::kMinRecordSide)
    return ZENTROVA_REJECTED;

  // Declared outside the branch because pixels may point into it until the extraction is done.
  std::unique_ptr<uint8_t[]> resampled;
  const uint8_t* pixels = image;
  if (dpi != zentrova::kFrameDpi) {
    resampled = zentrova::NewUninitialisedArray<uint8_t>(size_t(resampled_width) *
                                                         size_t(resampled_height));
    if (!resampled ||
        !zentrova::ResampleTo500Dpi(image, width, height, dpi, dpi, resampled.get())) {
      return ZENTROVA_NO_MEMORY;
    }
    pixels = resampled.get();
  }
  std::optional<zentrova::Workspace> workspace = zentrova::Workspace::Reserve(
      zentrova::WholeFingerWorkspaceBytes(resampled_width, resampled_height));
  // The nothrow form gives null instead of an exception, which must not leave through the C
  // interface; the next test handles it together with a failed reservation.
  std::unique_ptr<FingerMinutiae> finger = std::unique_ptr<FingerMinutiae>(
      new (std::nothrow) FingerMinutiae);
  if (!workspace || !finger) return ZENTROVA_NO_MEMORY;
  const int result =
      zentrova::ExtractWholeFinger(pixels, resampled_width, resampled_height, *finger, *workspace);
  if (result != ZENTROVA_OK) return result;

  const int size = zentrova::FingerRecordSize(*finger);
  // The size is computed before any byte is written. With a size of 300, a capacity of 300 passes,
  // while 299 returns the needed size and leaves record untouched.
  if (size > capacity) {
    *length = size;
    return ZENTROVA_BUFFER_TOO_SMALL;
  }
  zentrova::WriteFingerRecord(*finger, record);
  *length = size;
  return ZENTROVA_OK;
}

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL ExtractRecord(const uint8_t* image, int32_t width,
                                                            int32_t height, int32_t dpi,
                                                            uint8_t* record, int32_t capacity,
                                                            int32_t* length) {
  return ExtractChecked(image, width, height, dpi, record, capacity, length);
}
