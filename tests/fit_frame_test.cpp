// Fitting images of other sizes and resolutions to the extraction's frame.
#include "image/fit_frame.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "image/working_memory.h"

namespace zentrova {
namespace {

TEST(CentredWindow, CropsAndPadsEvenlyWithTheOddPixelRightAndBottom) {
  struct Case {
    int width, height, left, top;
  } cases[] = {
      {388, 374, 54, 27},    // crop both ways
      {300, 300, 10, -10},   // crop columns, pad rows
      {288, 384, 4, 32},
      {281, 321, 0, 0},      // odd difference: the extra column and row go right and bottom
      {279, 319, 0, 0},      // odd padding: the extra white column and row go right and bottom
      {276, 316, -2, -2},
      {280, 320, 0, 0},
  };
  for (const Case& c : cases) {
    const FrameWindow w = CentredWindow(c.width, c.height, 280, 320);
    EXPECT_EQ(w.left, c.left) << c.width << " x " << c.height;
    EXPECT_EQ(w.top, c.top) << c.width << " x " << c.height;
  }
}

TEST(CopyWindow, CopiesTheWindowAndFillsWhiteOutsideTheImage) {
  // A 3 x 2 image with pixel values 10 * row + column + 1.
  const std::vector<uint8_t> image = {1, 2, 3, 11, 12, 13};
  struct Case {
    FrameWindow window;
    int frame_width, frame_height;
    std::vector<uint8_t> frame;
  } cases[] = {
      {{1, 0}, 2, 2, {2, 3, 12, 13}},
      {{-1, -1}, 4, 4, {255, 255, 255, 255, 255, 1, 2, 3, 255, 11, 12, 13, 255, 255, 255, 255}},
      {{2, 1}, 2, 2, {13, 255, 255, 255}},
      {{5, 0}, 2, 1, {255, 255}},  // entirely beside the image
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(size_t(c.frame_width) * c.frame_height, 0);
    CopyWindow(image.data(), 3, 2, c.window, frame.data(), c.frame_width, c.frame_height);
    EXPECT_EQ(frame, c.frame) << c.window.left << ", " << c.window.top;
  }
}

// A gray field with a patch of fine stripes (the "finger") at (x0, y0).
std::vector<uint8_t> PatchImage(int width, int height, uint8_t background, int x0, int y0,
                                int size) {
  std::vector<uint8_t> image(size_t(width) * height, background);
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) image[size_t(y) * width + x] = (x / 4) % 2 ? 20 : 230;
  return image;
}

TEST(FingerWindow, CentresOnTheTexturedPartWhateverTheBackground) {
  // A 160-pixel patch at (480, 96) in an 800 x 600 image: centre (560, 176).
  for (uint8_t background : {uint8_t(255), uint8_t(128), uint8_t(0)}) {
    const auto image = PatchImage(800, 600, background, 480, 96, 160);
    const FrameWindow w = FingerWindow(image.data(), 800, 600, 280, 320);
    EXPECT_EQ(w.left, 560 - 140) << int(background);
    EXPECT_EQ(w.top, 176 - 160) << int(background);
  }
}

TEST(FingerWindow, StaysInsideTheImageAndPadsShortSides) {
  // Patch in the top-left corner: the window is clamped to the corner.
  const auto corner = PatchImage(600, 600, 255, 0, 0, 64);
  const FrameWindow c = FingerWindow(corner.data(), 600, 600, 280, 320);
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.top, 0);
  // Patch at the far right of an image shorter than the frame: clamped on the
  // right, padded evenly top and bottom.
  const auto wide = PatchImage(900, 300, 255, 836, 100, 64);
  const FrameWindow r = FingerWindow(wide.data(), 900, 300, 280, 320);
  EXPECT_EQ(r.left, 900 - 280);
  EXPECT_EQ(r.top, -10);
  // No texture at all, or smaller than one block: the centred window.
  const std::vector<uint8_t> flat(size_t(500) * 500, 200);
  const FrameWindow f = FingerWindow(flat.data(), 500, 500, 280, 320);
  EXPECT_EQ(f.left, 110);
  EXPECT_EQ(f.top, 90);
  const std::vector<uint8_t> tiny = {0, 255, 0, 255, 0, 255};
  const FrameWindow t = FingerWindow(tiny.data(), 3, 2, 280, 320);
  EXPECT_EQ(t.left, -138);
  EXPECT_EQ(t.top, -159);
}

TEST(ResampledSide, RoundsToNearestAndRefusesOutOfRange) {
  struct Case {
    int side, dpi, expected;
  } cases[] = {
      {388, 500, 388}, {1000, 1000, 500}, {1001, 1000, 501},  // 500.5 rounds up
      {999, 1000, 500},  {100, 250, 200},   {3, 10000, 1},      // never below one pixel
      {300, 49, 0},      {300, 10001, 0},   {8192, 500, 8192},  {8192, 499, 0},  // result > 8192
      {0, 500, 0},       {8193, 1000, 0},  // source out of range
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResampledSide(c.side, c.dpi), c.expected) << c.side << " at " << c.dpi;
}

std::vector<uint8_t> Resample(const std::vector<uint8_t>& image, int width, int height, int dpi_x,
                              int dpi_y) {
  std::vector<uint8_t> out(size_t(ResampledSide(width, dpi_x)) * ResampledSide(height, dpi_y), 7);
  EXPECT_TRUE(ResampleTo500Dpi(image.data(), width, height, dpi_x, dpi_y, out.data()));
  return out;
}

TEST(ResampleTo500Dpi, AveragesTheCoveredAreaExactly) {
  const std::vector<uint8_t> image = {0, 100, 200, 50,  //
                                      10, 20, 30, 40};
  // 500 dpi: unchanged.
  EXPECT_EQ(Resample(image, 4, 2, 500, 500), image);
  // 1000 dpi: 2 x 2 means, (0 + 100 + 10 + 20) / 4 = 32.5 rounds to 33.
  EXPECT_EQ(Resample(image, 4, 2, 1000, 1000), (std::vector<uint8_t>{33, 80}));
  // 1000 x 500 dpi: pairs along rows only.
  EXPECT_EQ(Resample(image, 4, 2, 1000, 500), (std::vector<uint8_t>{50, 125, 15, 35}));
  // 250 dpi: every pixel doubled.
  EXPECT_EQ(Resample({9, 200}, 2, 1, 250, 500), (std::vector<uint8_t>{9, 9, 200, 200}));
  // 750 dpi: 4 pixels become 3; pixel 1 covers the second half of source 1 and
  // all of source 2: (100 + 2 * 200) / 3 = 166.7 -> 167; the last pixel is the
  // mean of what it covers of the image, source 3 alone.
  EXPECT_EQ(Resample({0, 100, 200, 50}, 4, 1, 750, 500), (std::vector<uint8_t>{33, 167, 50}));
}

TEST(ResampleTo500Dpi, KeepsAUniformImageUniformAtAnyResolution) {
  const std::vector<uint8_t> image(size_t(123) * 77, 201);
  for (int dpi : {50, 333, 499, 501, 569, 1000, 4321}) {
    const auto out = Resample(image, 123, 77, dpi, 500 + dpi / 3);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 201; })) << dpi;
  }
}

TEST(ResampleTo500Dpi, RefusesBadArgumentsAndMissingMemoryLeavingTheOutputAlone) {
  const std::vector<uint8_t> image(100, 50);
  std::vector<uint8_t> out(100, 7);
  EXPECT_FALSE(ResampleTo500Dpi(image.data(), 10, 10, 20, 500, out.data()));
  SetAllocationGate([](size_t) { return false; });
  EXPECT_FALSE(ResampleTo500Dpi(image.data(), 10, 10, 500, 500, out.data()));
  SetAllocationGate(nullptr);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 7; }));
}

}  // namespace
}  // namespace zentrova
