// Frames of the libfprint scanner: the resolution libfprint reports, how a
// capture of any size is stored in the raw buffer and corrected to 280 x 320.
#include "device/captured_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame_loading.h"
#include "image/fit_frame.h"
#include "image/row_image.h"
#include "test_support.h"

namespace {

using zentrova::kImageHeight;
using zentrova::kImageWidth;
using zentrova::kRawFrameSize;

constexpr size_t kImageSize = size_t(kImageWidth) * kImageHeight;

// A pattern whose every pixel tells where it is.
std::vector<uint8_t> Pattern(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = uint8_t((x * 7 + y * 13) % 251);
  return pixels;
}

std::vector<uint8_t> Corrected(const std::vector<uint8_t>& pixels, int width, int height, int dpi) {
  std::vector<uint8_t> raw(kRawFrameSize, 0xEE), image(kImageSize, 0);
  EXPECT_TRUE(zentrova::StoreCapturedFrame(pixels.data(), width, height, dpi, raw.data()));
  zentrova::CorrectCapturedFrame(raw.data(), image.data());
  return image;
}

TEST(CapturedFrame, ResolutionFromPixelsPerMillimetre) {
  const struct Case {
    double ppmm;
    int32_t dpi;
  } cases[] = {
      {500 / 25.4, 500},
      {19.685, 500},
      {1000 / 25.4, 1000},
      {363 / 25.4, 363},
      {50 / 25.4, 50},
      {10000 / 25.4, 10000},
      // Unreported or beyond resampling: zero (what the virtual device
      // says), too low or high, negative, not finite, subnormal.
      {0.0, 0},
      {49 / 25.4, 0},
      {10001 / 25.4, 0},
      {-19.685, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::denorm_min(), 0},
      {1e300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zentrova::DotsPerInchFromPixelsPerMillimetreBits(std::bit_cast<uint64_t>(c.ppmm)),
              c.dpi)
        << c.ppmm;
}

TEST(CapturedFrame, FullSizeFrameAt500DpiIsKeptAsItIs) {
  const auto pixels = Pattern(kImageWidth, kImageHeight);
  for (int dpi : {0, 500}) EXPECT_EQ(Corrected(pixels, kImageWidth, kImageHeight, dpi), pixels);
}

// Frames of other sizes or resolutions give what the command-line program
// fits from the same image (resampled when a resolution is given, then on
// the finger): a print pasted into white canvases larger and smaller than
// the image, some too large for the raw buffer, some at 1000 dpi.
TEST(CapturedFrame, OtherFramesAreFittedAsTheCommandLineFitsThem) {
  const auto print =
      zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
  ASSERT_TRUE(print);
  const struct Case {
    int width, height, left, top, dpi;
  } cases[] = {
      {340, 350, 50, 20, 0},      {300, 400, 3, 77, 500},  {400, 400, 100, 30, 0},
      {600, 330, 17, 5, 0},       {200, 300, -40, -10, 0}, {300, 340, 10, 10, 1000},
      {560, 640, 200, 250, 1000},
  };
  for (const Case& c : cases) {
    // The canvas at 500 dpi, then each pixel doubled for 1000 dpi.
    const int scale = c.dpi == 1000 ? 2 : 1;
    zentrova_tools::GrayImage canvas{c.width * scale, c.height * scale, {}, 0, 0, "PNM", {}};
    canvas.pixels.assign(size_t(canvas.width) * canvas.height, 255);
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const int px = x / scale - c.left, py = y / scale - c.top;
        if (px >= 0 && py >= 0 && px < kImageWidth && py < kImageHeight)
          canvas.pixels[size_t(y) * canvas.width + x] =
              print->pixels[size_t(py) * kImageWidth + px];
      }
    const auto fitted =
        zentrova_tools::FitImage(canvas, {zentrova_tools::FitRule::kAuto, c.dpi}, "");
    EXPECT_EQ(Corrected(canvas.pixels, canvas.width, canvas.height, c.dpi), fitted.pixels)
        << c.width << " x " << c.height << " at " << c.dpi << " dpi";
  }
}

// A 1000 dpi frame made of 2 x 2 blocks resamples to the image of its
// blocks exactly. 560 x 640 does not fit the raw buffer (resampled while
// stored), 300 x 360 does (resampled while corrected, then padded).
TEST(CapturedFrame, HigherResolutionIsScaledTo500Dpi) {
  for (const auto& [width, height] : {std::pair{280, 320}, std::pair{150, 180}}) {
    const auto blocks = Pattern(width, height);
    std::vector<uint8_t> doubled(size_t(4) * blocks.size());
    for (int y = 0; y < 2 * height; ++y)
      for (int x = 0; x < 2 * width; ++x)
        doubled[size_t(y) * 2 * width + x] = blocks[size_t(y / 2) * width + x / 2];
    const auto image = Corrected(doubled, 2 * width, 2 * height, 1000);
    const int left = (kImageWidth - width) / 2, top = (kImageHeight - height) / 2;
    for (int y = 0; y < kImageHeight; ++y)
      for (int x = 0; x < kImageWidth; ++x) {
        const int bx = x - left, by = y - top;
        const bool inside = bx >= 0 && by >= 0 && bx < width && by < height;
        ASSERT_EQ(image[size_t(y) * kImageWidth + x],
                  inside ? blocks[size_t(by) * width + bx] : 255)
            << width << " at " << x << ", " << y;
      }
  }
}

// A 250 dpi frame of half the size fills the whole image once scaled up;
// a flat frame stays flat and a ramp keeps its order and its ends.
TEST(CapturedFrame, LowerResolutionIsScaledUp) {
  std::vector<uint8_t> flat(size_t(kImageWidth / 2) * (kImageHeight / 2), 90);
  EXPECT_EQ(Corrected(flat, kImageWidth / 2, kImageHeight / 2, 250),
            std::vector<uint8_t>(kImageSize, 90));

  std::vector<uint8_t> ramp(size_t(kImageWidth / 2) * (kImageHeight / 2));
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i % (kImageWidth / 2));
  const auto image = Corrected(ramp, kImageWidth / 2, kImageHeight / 2, 250);
  for (int x = 1; x < kImageWidth; ++x) ASSERT_LE(image[x - 1], image[x]) << x;
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[kImageWidth - 1], kImageWidth / 2 - 1);
}

TEST(CapturedFrame, FramesWithoutPixelsOrAValidHeader) {
  std::vector<uint8_t> raw(kRawFrameSize, 0xEE), image(kImageSize, 0);
  const uint8_t pixel = 7;
  EXPECT_FALSE(zentrova::StoreCapturedFrame(&pixel, 0, 5, 0, raw.data()));
  EXPECT_FALSE(zentrova::StoreCapturedFrame(nullptr, 5, 5, 0, raw.data()));
  EXPECT_EQ(raw, std::vector<uint8_t>(kRawFrameSize, 0xEE));

  // A header whose image would overrun the buffer, or with an implausible
  // resolution, gives a white image instead of reading past the frame.
  for (const uint32_t header : {0xEEEEEEEEu, 0u}) {
    std::fill_n(raw.data(), 16, 0);
    std::memcpy(raw.data(), &header, 4);
    std::memcpy(raw.data() + 4, &header, 4);
    zentrova::CorrectCapturedFrame(raw.data(), image.data());
    EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 255));
  }
  ASSERT_TRUE(zentrova::StoreCapturedFrame(&pixel, 1, 1, 0, raw.data()));
  const uint32_t bad_dpi = 7;
  std::memcpy(raw.data() + 8, &bad_dpi, 4);
  zentrova::CorrectCapturedFrame(raw.data(), image.data());
  EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 255));
}

// The raw frame's header fields just inside and just outside their ranges:
// an image of exactly the buffer's capacity and the resolution bounds give a
// picture; one pixel more, or a resolution one past a bound, the white image.
TEST(CapturedFrame, HeaderFieldsJustInsideAndJustOutside) {
  const uint32_t capacity = uint32_t(zentrova::kCapturedFrameCapacity);  // 120784 = 7549 x 16
  ASSERT_EQ(capacity, 7549u * 16u);
  const std::vector<uint8_t> pattern = Pattern(300, 300);
  const std::vector<uint8_t> white(kImageSize, 255);
  struct Case {
    const char* field;
    uint32_t width, height, dpi;
    bool picture;
  } cases[] = {
      {"size at the capacity", 7549, 16, 0, true},
      {"size one row past it", 7549, 17, 0, false},
      {"width 0", 0, 16, 0, false},
      {"height 0", 300, 0, 0, false},
      {"lowest resolution", 300, 300, uint32_t(zentrova::kMinSourceDpi), true},
      {"below it", 300, 300, uint32_t(zentrova::kMinSourceDpi) - 1, false},
      {"highest resolution", 300, 300, uint32_t(zentrova::kMaxSourceDpi), true},
      {"above it", 300, 300, uint32_t(zentrova::kMaxSourceDpi) + 1, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> raw(kRawFrameSize, 0), image(kImageSize, 0);
    const uint32_t header[4] = {c.width, c.height, c.dpi, 0};
    std::memcpy(raw.data(), header, sizeof header);
    for (size_t i = 0; i < size_t(zentrova::kCapturedFrameCapacity); ++i)
      raw[16 + i] = pattern[i % pattern.size()];
    zentrova::CorrectCapturedFrame(raw.data(), image.data());
    EXPECT_EQ(image != white, c.picture) << c.field;
  }
}

}  // namespace
