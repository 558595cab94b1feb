// Capture through the real libfprint stack: its virtual image device, fed
// over its socket, stands in for a scanner.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "device/libfprint_scanner_linux.h"
#include "device_test_support.h"
#include "extract/extract_features.h"
#include "frame_loading.h"
#include "image/row_image.h"
#include "scanner_capture.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "virtual_image_feed.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova::kImageHeight;
using zentrova::kImageWidth;
using zentrova::kTemplateSize;

constexpr size_t kImageSize = size_t(kImageWidth) * kImageHeight;

#define REQUIRE_LIBFPRINT()                                        \
  ZENTROVA_REQUIRE_DEVICE(zentrova::LibfprintScanner::Available(), \
                          "libfprint-2.so.2 cannot be loaded (Debian package libfprint-2-2)")

zentrova_io::GrayImage Sample() {
  auto print = zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
  EXPECT_TRUE(print && print->pixels.size() == kImageSize);
  return print ? *print : zentrova_io::GrayImage{};
}

// The sample at (left, top) in a white frame with as much margin again on
// the far sides: what a larger sensor would deliver.
zentrova_io::GrayImage InMargin(const zentrova_io::GrayImage& print, int left, int top) {
  zentrova_io::GrayImage framed{print.width + 2 * left, print.height + 2 * top, {}};
  framed.pixels.assign(size_t(framed.width) * framed.height, 255);
  for (int y = 0; y < print.height; ++y)
    std::copy_n(&print.pixels[size_t(y) * print.width], print.width,
                &framed.pixels[size_t(y + top) * framed.width + left]);
  return framed;
}

// The capture leaves the image that the command-line program fits from the
// same frame, and the template that ExtractFeatures gives for it: a frame
// of the image's size (twice in a row) and larger frames, fitted on the
// finger.
TEST(LibfprintScanner, VirtualDeviceCaptureGivesTheTemplateOfTheFittedImage) {
  REQUIRE_LIBFPRINT();
  const auto print = Sample();
  for (const auto& frame : {print, print, InMargin(print, 20, 20), InMargin(print, 50, 10)}) {
    const zentrova_tools::GrayImage decoded{frame.width, frame.height, frame.pixels, 0, 0, "PNM",
                                            {}};
    const zentrova_tools::Frame fitted = zentrova_tools::FitImage(decoded, {}, "frame");
    std::vector<uint8_t> scratch = fitted.pixels, expected(kTemplateSize);
    ASSERT_EQ(zentrova::ExtractFeatures(scratch.data(), expected.data()), ZENTROVA_OK);

    const auto capture = zentrova_tools::CaptureFromScanner(0, &decoded);
    EXPECT_EQ(capture.feed_error, "");
    EXPECT_EQ(capture.result, ZENTROVA_OK) << frame.width << " x " << frame.height;
    EXPECT_EQ(capture.feature, expected) << frame.width << " x " << frame.height;
    EXPECT_EQ(capture.image, fitted.pixels) << frame.width << " x " << frame.height;
  }
}

TEST(LibfprintScanner, NoDeviceOnThePortMeansMinusTwoAndBuffersUntouched) {
  REQUIRE_LIBFPRINT();
  zentrova_tools::VirtualImageFeed device;
  ASSERT_EQ(device.error(), "");
  // The virtual device is the only one: port 0 alone opens.
  for (int32_t port : {1, 5, -1}) {
    std::vector<uint8_t> image(kImageSize, 0xAB), feature(kTemplateSize, 0xCD);
    EXPECT_EQ(::GetFinger(port, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR) << port;
    EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 0xAB));
    EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0xCD));
  }
}

// While one thread waits for a finger, a second capture fails at once
// instead of waiting or disturbing the first, which then completes.
TEST(LibfprintScanner, SecondCaptureWhileOneIsUnderWayFails) {
  REQUIRE_LIBFPRINT();
  const auto print = Sample();
  zentrova_tools::VirtualImageFeed device;
  ASSERT_EQ(device.error(), "");

  std::vector<uint8_t> image(kImageSize), feature(kTemplateSize);
  auto first =
      std::async(std::launch::async, [&] { return ::GetFinger(0, image.data(), feature.data()); });
  // The device's socket appears once the first capture has opened it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(device.socket_path()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(std::filesystem::exists(device.socket_path()));

  std::vector<uint8_t> second_image(kImageSize, 0xAB), second_feature(kTemplateSize, 0xCD);
  EXPECT_EQ(::GetFinger(0, second_image.data(), second_feature.data()), ZENTROVA_DEVICE_ERROR);
  EXPECT_EQ(second_image, std::vector<uint8_t>(kImageSize, 0xAB));
  EXPECT_EQ(second_feature, std::vector<uint8_t>(kTemplateSize, 0xCD));

  device.Feed(print.pixels, print.width, print.height);
  EXPECT_EQ(first.get(), ZENTROVA_OK);
  EXPECT_EQ(device.Finish(), "");
  EXPECT_EQ(image, print.pixels);
}

// The device reports a failed scan (retry) or an error instead of an image:
// -2 with the buffers untouched, and the scanner is closed again, so that
// the next capture opens it and succeeds.
TEST(LibfprintScanner, FailedScanIsMinusTwoAndClosesTheScanner) {
  REQUIRE_LIBFPRINT();
  const auto print = Sample();
  zentrova_tools::VirtualImageFeed device;
  ASSERT_EQ(device.error(), "");
  const struct Case { int32_t command, argument; } cases[] = {{-1, 0}, {-2, 0}};
  for (const Case& c : cases) {
    device.Feed({}, c.command, c.argument);
    std::vector<uint8_t> image(kImageSize, 0xAB), feature(kTemplateSize, 0xCD);
    EXPECT_EQ(::GetFinger(0, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR) << c.command;
    EXPECT_EQ(device.Finish(), "");
    EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 0xAB));
    EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0xCD));

    device.Feed(print.pixels, print.width, print.height);
    EXPECT_EQ(::GetFinger(0, image.data(), feature.data()), ZENTROVA_OK) << c.command;
    EXPECT_EQ(device.Finish(), "");
  }
}

// Nobody puts a finger on: the capture gives up after its time-out, and the
// scanner still closes (and opens again).
TEST(LibfprintScanner, CaptureWithoutAFingerTimesOut) {
  REQUIRE_LIBFPRINT();
  zentrova_tools::VirtualImageFeed device;
  ASSERT_EQ(device.error(), "");
  zentrova::LibfprintScanner scanner;
  std::vector<uint8_t> raw(zentrova::kRawFrameSize);
  for (int round = 0; round < 2; ++round) {
    const int32_t handle = scanner.Open(0);
    ASSERT_EQ(handle, zentrova::LibfprintScanner::kHandle);
    EXPECT_EQ(scanner.Open(0), zentrova::kNoScannerHandle);  // already open
    EXPECT_EQ(scanner.Capture(handle, 2, raw.data()), 0);
    EXPECT_EQ(scanner.Capture(handle + 1, 2, raw.data()), 0);
    EXPECT_EQ(scanner.Close(handle), 1);
    EXPECT_EQ(scanner.Close(handle), 0);
  }
}

}  // namespace
