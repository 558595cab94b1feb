// The exported fit of an image of any size and resolution to the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/working_memory.h"
#include "zentrova/fit.h"

namespace {

constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;
// One side is widened to size_t first, so the product is computed in that type. Each output buffer
// below has this many bytes, one per pixel.
constexpr size_t kFrameSize = size_t(kW) * kH;

// A gray background with a striped square (the "finger") at x0, y0.
std::vector<uint8_t> PatchImage(int width, int height, int x0, int y0, int size) {
  // The square must lie wholly inside the image, as the loops below write it without clipping.
  std::vector<uint8_t> image(size_t(width) * height, 200);
  // Stripes are four columns wide and counted from the image's left edge, not from x0: columns 480
  // to 483 get 230 (480 / 4 = 120, even), columns 484 to 487 get 20.
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) image[size_t(y) * width + x] = (x / 4) % 2 ? 20 : 230;
  return image;
}

// The frame's pixel (x, y) as the window (left, top) of image shows it.
uint8_t Expected(const std::vector<uint8_t>& image, int width, int height, int left, int top, int x,
                 int y) {
  // A negative left or top moves the image inwards: with top = -10, frame rows 0 to 9 fall above
  // the image and are white, and row 10 shows image row 0.
  const int sx = left + x, sy = top + y;
  if (sx < 0 || sy < 0 || sx >= width || sy >= height) return 255;
  return image[size_t(sy) * width + sx];
}

TEST(FitToFrame, PlacesTheWindowByEachRuleAndReportsIt) {
  // A 160-pixel patch at (480, 96) of an 800 x 600 image: centre (560, 176).
  const auto image = PatchImage(800, 600, 480, 96, 160);
  struct Case {
    // One resolution serves both axes here; 0 leaves the size as given, so the reported size stays
    // 800 x 600.
    int32_t dpi, rule;
    // In the order width, height, left, top, rule. The rule is the one applied, so AUTO comes back
    // as FINGER for this image. The centred window follows from (800 - 280) / 2 = 260 and (600 -
    // 320) / 2 = 140.
    ZentrovaFit fit;
  } cases[] = {
      {0, ZENTROVA_FIT_FINGER, {800, 600, 560 - 140, 176 - 160, ZENTROVA_FIT_FINGER}},
      {0, ZENTROVA_FIT_AUTO, {800, 600, 560 - 140, 176 - 160, ZENTROVA_FIT_FINGER}},
      {0, ZENTROVA_FIT_CENTRE, {800, 600, 260, 140, ZENTROVA_FIT_CENTRE}},
      {500, ZENTROVA_FIT_FINGER, {800, 600, 560 - 140, 176 - 160, ZENTROVA_FIT_FINGER}},
      // At 1000 dpi: 400 x 300, the patch's centre at (280, 88): the window
      // kept inside the image on the right, the rows (fewer than the
      // frame's) padded evenly.
      {1000, ZENTROVA_FIT_FINGER, {400, 300, 400 - 280, -10, ZENTROVA_FIT_FINGER}},
      {1000, ZENTROVA_FIT_CENTRE, {400, 300, 60, -10, ZENTROVA_FIT_CENTRE}},
  };
  for (const Case& c : cases) {
    // 7 is neither a value of the image nor the white of the padding, so a pixel left unwritten
    // fails the comparison below.
    std::vector<uint8_t> frame(kFrameSize, 7);
    ZentrovaFit fit{};
    ASSERT_EQ(FitToFrame(image.data(), 800, 600, c.dpi, c.dpi, c.rule, frame.data(), &fit),
              ZENTROVA_OK)
        << c.dpi << " " << c.rule;
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
    EXPECT_EQ(fit.left, c.fit.left) << c.dpi << " " << c.rule;
    EXPECT_EQ(fit.top, c.fit.top) << c.dpi << " " << c.rule;
    EXPECT_EQ(fit.rule, c.fit.rule);
    if (c.dpi == 1000) continue;  // the resampled pixels are the resampling's tests' business
    // The expected pixels are taken at the reported left and top, which ties the report to what
    // was really copied.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(frame[size_t(y) * kW + x], Expected(image, 800, 600, fit.left, fit.top, x, y))
            << x << ", " << y;
  }
  // A null fit is allowed.
  std::vector<uint8_t> frame(kFrameSize);
  EXPECT_EQ(FitToFrame(image.data(), 800, 600, 0, 0, ZENTROVA_FIT_FINGER, frame.data(), nullptr),
            ZENTROVA_OK);
}

TEST(FitToFrame, TakesAFrameSizedImageAsItIsUnderEveryRule) {
  const auto image = PatchImage(kW, kH, 0, 0, 64);  // off-centre texture
  // 280 x 320 given at 1000 x 500 dpi first becomes 140 x 320: not as it is.
  for (int32_t rule : {ZENTROVA_FIT_AUTO, ZENTROVA_FIT_CENTRE, ZENTROVA_FIT_FINGER})
    for (int32_t dpi : {0, 500}) {
      std::vector<uint8_t> frame(kFrameSize, 7);
      ZentrovaFit fit{};
      ASSERT_EQ(FitToFrame(image.data(), kW, kH, dpi, dpi, rule, frame.data(), &fit), ZENTROVA_OK);
      EXPECT_EQ(frame, image) << rule << " at " << dpi;
      EXPECT_EQ(fit.rule, ZENTROVA_FIT_AS_IS);
      EXPECT_EQ(fit.left, 0);
      EXPECT_EQ(fit.top, 0);
    }
  std::vector<uint8_t> frame(kFrameSize);
  ZentrovaFit fit{};
  // Only the width is halved, 280 to 140, so the image no longer has the frame's size and the
  // requested rule applies: (140 - 280) / 2 = -70.
  ASSERT_EQ(FitToFrame(image.data(), kW, kH, 1000, 500, ZENTROVA_FIT_CENTRE, frame.data(), &fit),
            ZENTROVA_OK);
  EXPECT_EQ(fit.width, kW / 2);
  EXPECT_EQ(fit.rule, ZENTROVA_FIT_CENTRE);
  EXPECT_EQ(fit.left, -70);
}

TEST(FitToFrame, RefusesBadArgumentsLeavingFrameAndFitUntouched) {
  // Large enough for the biggest sizes in the table, 8193 x 2 and 8192 x 2.
  const std::vector<uint8_t> image(size_t(8193) * 2, 100);
  struct Case {
    const char* what;
    const uint8_t* image;
    int32_t width, height, dpi_x, dpi_y, rule;
    // A flag rather than a pointer, because the frame is created anew for each case in the loop.
    bool null_frame;
    int32_t expected;
  } cases[] = {
      {"null image", nullptr, 10, 10, 0, 0, ZENTROVA_FIT_AUTO, false, ZENTROVA_INVALID},
      {"null frame", image.data(), 10, 10, 0, 0, ZENTROVA_FIT_AUTO, true, ZENTROVA_INVALID},
      {"width 0", image.data(), 0, 10, 0, 0, ZENTROVA_FIT_AUTO, false, ZENTROVA_FIT_BAD_SIZE},
      {"height -1", image.data(), 10, -1, 0, 0, ZENTROVA_FIT_AUTO, false, ZENTROVA_FIT_BAD_SIZE},
      {"width 8193", image.data(), 8193, 2, 0, 0, ZENTROVA_FIT_AUTO, false, ZENTROVA_FIT_BAD_SIZE},
      {"49 dpi", image.data(), 10, 10, 49, 49, ZENTROVA_FIT_AUTO, false,
       ZENTROVA_FIT_BAD_RESOLUTION},
      {"10001 dpi", image.data(), 10, 10, 500, 10001, ZENTROVA_FIT_AUTO, false,
       ZENTROVA_FIT_BAD_RESOLUTION},
      {"one resolution", image.data(), 10, 10, 500, 0, ZENTROVA_FIT_AUTO, false,
       ZENTROVA_FIT_BAD_RESOLUTION},
      {"too large once resampled", image.data(), 8192, 2, 499, 500, ZENTROVA_FIT_AUTO, false,
       ZENTROVA_FIT_BAD_RESOLUTION},
      {"rule -1", image.data(), 10, 10, 0, 0, -1, false, ZENTROVA_FIT_BAD_RULE},
      {"rule 3", image.data(), 10, 10, 0, 0, ZENTROVA_FIT_AS_IS, false, ZENTROVA_FIT_BAD_RULE},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(kFrameSize, 7);
    // Distinct non-zero members adding up to 15, the sum checked after the call.
    ZentrovaFit fit{1, 2, 3, 4, 5};
    EXPECT_EQ(FitToFrame(c.image, c.width, c.height, c.dpi_x, c.dpi_y, c.rule,
                         c.null_frame ? nullptr : frame.data(), &fit),
              c.expected)
        << c.what;
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t v) { return v == 7; }))
        << c.what;
    EXPECT_EQ(fit.width + fit.height + fit.left + fit.top + fit.rule, 15) << c.what;
  }
}

TEST(FitToFrame, ReportsExhaustedMemoryWhileResampling) {
  const auto image = PatchImage(800, 600, 480, 96, 160);
  std::vector<uint8_t> frame(kFrameSize, 7);
  // Every allocation refused, then each one in turn.
  for (int refused = 0; refused < 4; ++refused) {
    // Static, so that the lambda can use them without a capture. They keep their values between
    // passes and are therefore set again in each.
    static int count, refuse;
    count = 0;
    refuse = refused;
    // Refuses exactly one request per pass, the one numbered refuse counting from 0, while count
    // ends up as the number of requests made.
    zentrova::SetAllocationGate([](size_t) { return count++ != refuse; });
    const int32_t code =
        FitToFrame(image.data(), 800, 600, 569, 569, ZENTROVA_FIT_FINGER, frame.data(), nullptr);
    zentrova::SetAllocationGate(nullptr);
    // With a single request, for instance, pass 0 refuses it and pass 1 ends with count = 1, so
    // nothing was refused and the call must succeed. The loop has to stop there, as the frame no
    // longer holds only 7s.
    if (refused >= count) {
      EXPECT_EQ(code, ZENTROVA_OK);  // fewer allocations than that
      break;
    }
    EXPECT_EQ(code, ZENTROVA_NO_MEMORY) << refused;
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t v) { return v == 7; }));
  }
  // Without resampling the call needs no working memory.
  zentrova::SetAllocationGate([](size_t) { return false; });
  EXPECT_EQ(FitToFrame(image.data(), 800, 600, 0, 0, ZENTROVA_FIT_FINGER, frame.data(), nullptr),
            ZENTROVA_OK);
  // The gate is lifted again so that it does not refuse the allocations of tests run later in the
  // same process.
  zentrova::SetAllocationGate(nullptr);
}

}  // namespace
