#include <new>

#include "frame_loading.h"
#include "tool_error.h"
#include "tool_fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

// Byte 0 picks the fit rule (centre, finger, auto) and the resolution rule
// (none, from the file, or one of a few fixed ones); the rest is the file,
// whose format the decoder recognises from its first bytes. A decode either
// fails with a ToolError or gives a frame of 280 x 320 pixels; nothing else
// may escape, and libFuzzer's malloc limit catches any allocation that a
// header's claim was not checked for.
int FuzzDecodeImage(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  using zentrova_tools::FitRule;
  static constexpr FitRule kRules[] = {FitRule::kCentre, FitRule::kFinger, FitRule::kAuto};
  static constexpr int kDpi[] = {0, zentrova_tools::kDpiFromFile, 250, 500, 1000, 99, 2001, 0};
  const zentrova_tools::FrameOptions options{kRules[data[0] % 3], kDpi[(data[0] >> 2) % 8]};
  const std::string path = ScratchFile("image", data + 1, size - 1);
  try {
    const zentrova_tools::Frame frame = zentrova_tools::LoadFrame(path, options);
    if (frame.pixels.size() != size_t(ZENTROVA_IMAGE_WIDTH) * ZENTROVA_IMAGE_HEIGHT)
      __builtin_trap();
  } catch (const zentrova_tools::ToolError&) {
  }
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzDecodeImage)
