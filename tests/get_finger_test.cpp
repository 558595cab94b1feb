// Capture: how the scanner is driven on every path, what reaches the caller,
// and the virtual scanner's raw frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/get_finger.h"
#if defined(__linux__)
#include "device/libfprint_scanner_linux.h"
#endif
#include "device/virtual_scanner.h"
#include "extract/extract_features.h"
#include "image/row_image.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova::kImageHeight;
using zentrova::kImageWidth;
using zentrova::kRawFrameSize;
using zentrova::kTemplateSize;

// One byte per pixel; the cast makes the multiplication run in size_t.
constexpr size_t kImageSize = size_t(kImageWidth) * kImageHeight;

// A scanner that records its calls and answers as told. A capture fills the
// whole raw buffer with a pattern; the correction checks that it is handed
// that same buffer and writes a flat image of `gray`.
struct RecordingScanner final : zentrova::Scanner {
  // The defaults describe a scanner that works: it opens with handle 7, captures with 1, the only
  // result taken as success, and delivers a blank white image.
  int32_t open_result = 7;
  int32_t capture_result = 1;
  uint8_t gray = 255;
  std::vector<std::string> calls;
  // Address of the buffer last passed to Capture. It is only compared, never read through or
  // freed.
  const uint8_t* captured = nullptr;

  // The pattern repeats every 251 bytes rather than every 256, so data displaced by a multiple of
  // 256 is noticed unless the shift is also a multiple of 251.
  static uint8_t Pattern(int i) { return uint8_t(i % 251); }

  int32_t Open(int32_t port) override {
    calls.push_back("Open(" + std::to_string(port) + ")");
    return open_result;
  }
  int32_t Capture(int32_t handle, int32_t setting, uint8_t* raw) override {
    calls.push_back("Capture(" + std::to_string(handle) + ", " + std::to_string(setting) + ")");
    // The buffer is filled even when the capture is about to report failure, as a device might
    // leave partial data behind.
    for (int i = 0; i < kRawFrameSize; ++i) raw[i] = Pattern(i);
    captured = raw;
    return capture_result;
  }
  int32_t Correct(const uint8_t* raw, uint8_t* image) override {
    // The loop reads the buffer only if the address is the captured one. The outcome goes into the
    // call log, so a single comparison of calls covers both the order and the buffer.
    bool intact = raw == captured;
    for (int i = 0; intact && i < kRawFrameSize; ++i) intact = raw[i] == Pattern(i);
    calls.push_back(intact ? "Correct(captured frame)" : "Correct(other buffer)");
    std::fill_n(image, kImageSize, gray);
    return 0;
  }
  int32_t Close(int32_t handle) override {
    calls.push_back("Close(" + std::to_string(handle) + ")");
    return 0;
  }
};

using Calls = std::vector<std::string>;

TEST(GetFinger, DeviceFailuresReturnMinusTwoAndCloseWhatOpened) {
  const struct Case {
    int32_t open_result, capture_result;
    Calls calls;
  } cases[] = {
      {-1, 1, {"Open(3)"}},
      {7, 0, {"Open(3)", "Capture(7, 50)", "Close(7)"}},
      {7, 2, {"Open(3)", "Capture(7, 50)", "Close(7)"}},
      {7, -1, {"Open(3)", "Capture(7, 50)", "Close(7)"}},
      // Only -1 means failure: any other value, even a negative one, is a handle.
      {-2, 0, {"Open(3)", "Capture(-2, 50)", "Close(-2)"}},
  };
  for (const Case& c : cases) {
    // A fresh scanner for each case starts with an empty call log.
    RecordingScanner scanner;
    scanner.open_result = c.open_result;
    scanner.capture_result = c.capture_result;
    // The two fill values must survive: on a device failure neither the image nor the template of
    // the caller may be written.
    std::vector<uint8_t> image(kImageSize, 0xAB), feature(kTemplateSize, 0xCD);
    EXPECT_EQ(zentrova::GetFinger(scanner, 3, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR)
        << c.open_result << " " << c.capture_result;
    EXPECT_EQ(scanner.calls, c.calls) << c.open_result << " " << c.capture_result;
    EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 0xAB));
    EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0xCD));
  }
}

TEST(GetFinger, BlankCaptureIsRejectedWithTheCorrectedImageKept) {
  RecordingScanner scanner;
  // Handle 0 is valid, and the log must show it passed on to Capture and Close; code that treats 0
  // as failure would break here.
  scanner.open_result = 0;
  std::vector<uint8_t> image(kImageSize, 0), feature(kTemplateSize, 0xCD);
  EXPECT_EQ(zentrova::GetFinger(scanner, 1, image.data(), feature.data()), ZENTROVA_REJECTED);
  EXPECT_EQ(scanner.calls,
            (Calls{"Open(1)", "Capture(0, 50)", "Correct(captured frame)", "Close(0)"}));
  EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 255));
  // A rejected capture clears the template to zeros, unlike a device failure, which leaves the old
  // bytes in place.
  EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0));
}

// A capture through the virtual scanner gives what extracting the frame
// directly gives, leaves the frame in the image buffer and closes the scanner.
TEST(GetFinger, VirtualCaptureMatchesDirectExtraction) {
  const auto print =
      zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
  ASSERT_TRUE(print);
  ASSERT_EQ(print->pixels.size(), kImageSize);

  // Extraction gets its own copy of the pixels, so print->pixels stays the reference for the
  // scanner and the final comparison whatever happens to the buffer passed in.
  std::vector<uint8_t> direct_image = print->pixels, direct(kTemplateSize);
  const int expected = zentrova::ExtractFeatures(direct_image.data(), direct.data());
  ASSERT_EQ(expected, ZENTROVA_OK);

  zentrova::VirtualScanner scanner(print->pixels.data());
  std::vector<uint8_t> image(kImageSize, 0), feature(kTemplateSize, 0xCD);
  EXPECT_EQ(zentrova::GetFinger(scanner, 0, image.data(), feature.data()), expected);
  EXPECT_EQ(feature, direct);
  EXPECT_EQ(image, print->pixels);
  EXPECT_FALSE(scanner.is_open());
}

TEST(VirtualScanner, RawFrameHoldsTheImageInsideAWhiteMargin) {
  std::vector<uint8_t> frame(kImageSize);
  // Values stay within 0 to 252, so no image pixel can pass for the white margin of 255, and
  // neighbouring pixels always differ, which exposes a shifted window.
  for (size_t i = 0; i < kImageSize; ++i) frame[i] = uint8_t(i * 7 % 253);
  zentrova::VirtualScanner scanner(frame.data());
  const int32_t handle = scanner.Open(5);
  ASSERT_NE(handle, zentrova::kNoScannerHandle);

  // Starting from 0 shows whether the capture really writes the margin, which has to come out as
  // 255.
  std::vector<uint8_t> raw(kRawFrameSize, 0);
  ASSERT_EQ(scanner.Capture(handle, zentrova::kCaptureSetting, raw.data()), 1);
  const int w = zentrova::VirtualScanner::kSensorWidth;
  const int left = zentrova::VirtualScanner::kWindowLeft;
  const int top = zentrova::VirtualScanner::kWindowTop;
  for (int y = 0; y < zentrova::VirtualScanner::kSensorHeight; ++y)
    for (int x = 0; x < w; ++x) {
      // Sensor coordinates are moved to image coordinates; a negative value, or one at or past the
      // image size, belongs to the margin.
      const int ix = x - left, iy = y - top;
      const bool inside = ix >= 0 && iy >= 0 && ix < kImageWidth && iy < kImageHeight;
      ASSERT_EQ(raw[size_t(y) * w + x], inside ? frame[size_t(iy) * kImageWidth + ix] : 255)
          << x << ", " << y;
    }

  // Correct has to undo the framing exactly, so that the image returned equals the frame given to
  // the constructor.
  std::vector<uint8_t> image(kImageSize, 0);
  scanner.Correct(raw.data(), image.data());
  EXPECT_EQ(image, frame);
  EXPECT_EQ(scanner.Close(handle), 1);
}

TEST(VirtualScanner, OpensOnceAndOnlyWithAFrame) {
  const std::vector<uint8_t> frame(kImageSize, 128);
  std::vector<uint8_t> raw(kRawFrameSize);

  // Without a frame there is nothing to capture, so opening fails just as it does when no scanner
  // is attached.
  zentrova::VirtualScanner absent(nullptr);
  EXPECT_EQ(absent.Open(0), zentrova::kNoScannerHandle);

  zentrova::VirtualScanner scanner(frame.data());
  const int32_t handle = scanner.Open(0);
  EXPECT_NE(handle, zentrova::kNoScannerHandle);
  // A second Open fails while the first handle is in use, and the lines below show that this
  // handle still closes normally.
  EXPECT_EQ(scanner.Open(0), zentrova::kNoScannerHandle);
  // Capture and Close answer 0 to a handle that is not open: a wrong one here, and the old one
  // once it has been closed.
  EXPECT_EQ(scanner.Capture(handle + 1, zentrova::kCaptureSetting, raw.data()), 0);
  EXPECT_EQ(scanner.Close(handle), 1);
  EXPECT_EQ(scanner.Capture(handle, zentrova::kCaptureSetting, raw.data()), 0);
  EXPECT_EQ(scanner.Close(handle), 0);
}

// No scanner attached (on Linux: no virtual device named either, and the
// test machine has no reader): nothing opens, nothing is touched.
TEST(GetFinger, ExportedEntryFindsNoScanner) {
#if defined(__linux__)
  unsetenv("FP_VIRTUAL_IMAGE");
#endif
  std::vector<uint8_t> image(kImageSize, 0xAB), feature(kTemplateSize, 0xCD);
  EXPECT_EQ(::GetFinger(0, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR);
  EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 0xAB));
  EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0xCD));
}

#if defined(__linux__)
// libfprint absent: the loader pointed at a name that does not exist. Even
// with a virtual device named (which the real library would open), no
// scanner opens and GetFinger touches nothing.
TEST(GetFinger, WithoutLibfprintNoScannerOpens) {
  setenv("FP_VIRTUAL_IMAGE", "/nonexistent/zentrova-virtual-image", 1);
  zentrova::LibfprintScanner scanner("libfprint-zentrova-absent.so.2");
  EXPECT_EQ(scanner.Open(0), zentrova::kNoScannerHandle);
  std::vector<uint8_t> image(kImageSize, 0xAB), feature(kTemplateSize, 0xCD);
  EXPECT_EQ(zentrova::GetFinger(scanner, 0, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR);
  EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 0xAB));
  EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0xCD));
  EXPECT_EQ(scanner.Close(zentrova::LibfprintScanner::kHandle), 0);
  unsetenv("FP_VIRTUAL_IMAGE");
}
#endif

}  // namespace
