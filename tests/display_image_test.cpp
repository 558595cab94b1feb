// Image display: what the drawing service is asked, the GDI steps and their
// order, the empty rectangle, and what the framebuffer back end puts into a
// window.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "device/display_image.h"
#include "device/framebuffer_drawing.h"
#include "device/gdi_drawing_steps.h"
#include "zentrova/zentrova.h"

namespace {

using Calls = std::vector<std::string>;

// Pads to at least six upper-case digits, so black logs as 000000 and gray 7 as 070707. A value
// with a nonzero top byte would print longer and fail the comparison; even eight digits and the
// terminator fit in the 16 bytes.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// A GDI that records its calls. It hands out the window context 1, the
// bitmap 2, the off-screen context 3 and reports 9 as the object that the
// bitmap replaces; a failing one returns 0 from everything.
struct RecordingGdi {
  // Set before the drawing call under test. Calls are still recorded while this is true; only the
  // answers change.
  bool failing = false;
  Calls calls;

  // Each override records its call before coming here, so a failing service leaves a complete log.
  // T follows the argument, which lets one helper serve handles, colours and int32_t results.
  template <typename T>
  T Answer(T value) const {
    return failing ? T(0) : value;
  }
  // Widening to int64_t keeps the sign of negative coordinates in the log.
  static std::string N(int64_t v) { return std::to_string(v); }

  zentrova::GdiHandle WindowContext(void* window) {
    calls.push_back(std::string("WindowContext(") + (window ? "window" : "null") + ")");
    return Answer(1u);
  }
  zentrova::GdiHandle CreateCompatibleBitmap(zentrova::GdiHandle context, int32_t width,
                                             int32_t height) {
    calls.push_back("CreateCompatibleBitmap(" + N(context) + ", " + N(width) + ", " + N(height) +
                    ")");
    return Answer(2u);
  }
  zentrova::GdiHandle CreateMemoryContext(zentrova::GdiHandle context) {
    calls.push_back("CreateMemoryContext(" + N(context) + ")");
    return Answer(3u);
  }
  zentrova::GdiHandle SelectObject(zentrova::GdiHandle context, zentrova::GdiHandle object) {
    calls.push_back("SelectObject(" + N(context) + ", " + N(object) + ")");
    return Answer(object == 2 ? 9u : 2u);
  }
  void SetPixel(zentrova::GdiHandle context, int32_t x, int32_t y, uint32_t colour) {
    calls.push_back("SetPixel(" + N(context) + ", " + N(x) + ", " + N(y) + ", " + Hex(colour) +
                    ")");
  }
  void StretchCopy(zentrova::GdiHandle target, int32_t left, int32_t top, int32_t width,
                   int32_t height, zentrova::GdiHandle source, int32_t source_left,
                   int32_t source_top, int32_t source_width, int32_t source_height) {
    calls.push_back("StretchCopy(" + N(target) + ", " + N(left) + ", " + N(top) + ", " + N(width) +
                    ", " + N(height) + ", " + N(source) + ", " + N(source_left) + ", " +
                    N(source_top) + ", " + N(source_width) + ", " + N(source_height) + ")");
  }
  void DeleteContext(zentrova::GdiHandle context) {
    calls.push_back("DeleteContext(" + N(context) + ")");
  }
  void DeleteObject(zentrova::GdiHandle object) {
    calls.push_back("DeleteObject(" + N(object) + ")");
  }
  void ReleaseWindowContext(void* window, zentrova::GdiHandle context) {
    calls.push_back(std::string("ReleaseWindowContext(") + (window ? "window" : "null") + ", " +
                    N(context) + ")");
  }
};

// A drawing service that records what it is asked to draw.
struct RecordingDrawing final : zentrova::DrawingService {
  Calls calls;
  void DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                 const uint8_t*, int32_t image_width, int32_t image_height) override {
    calls.push_back(std::string(window ? "window" : "null") + " " + std::to_string(left) + " " +
                    std::to_string(top) + " " + std::to_string(width) + " " +
                    std::to_string(height) + " " + std::to_string(image_width) + " " +
                    std::to_string(image_height));
  }
};

int window_tag = 0;  // stands for a window: only its address is passed on

// The service is asked for the rectangle's corner and size, up to the
// largest size 32 bits hold.
TEST(DisplayImage, AsksTheServiceForTheRectangle) {
  const uint8_t pixels[] = {0, 255, 128, 1, 2, 3};  // 3 x 2
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  RecordingDrawing drawing;
  EXPECT_EQ(zentrova::DisplayImage(drawing, &window_tag, 10, 20, 16, 24, pixels, 3, 2), 1);
  EXPECT_EQ(zentrova::DisplayImage(drawing, nullptr, kMin, 0, -1, 1, pixels, 3, 2), 1);
  EXPECT_EQ(drawing.calls, (Calls{"window 10 20 6 4 3 2",
                                  "null " + std::to_string(kMin) + " 0 2147483647 1 3 2"}));
}

TEST(GdiSteps, DrawPixelByPixelThenStretchAndReleaseInOrder) {
  const uint8_t pixels[] = {0, 255, 128, 1, 2, 3};  // 3 x 2
  RecordingGdi drawing;
  zentrova::DrawThroughGdi(drawing, &window_tag, 10, 20, 6, 4, pixels, 3, 2);
  EXPECT_EQ(drawing.calls, (Calls{
                               "WindowContext(window)",
                               "CreateCompatibleBitmap(1, 3, 2)",
                               "CreateMemoryContext(1)",
                               "SelectObject(3, 2)",
                               "SetPixel(3, 0, 0, 000000)",
                               "SetPixel(3, 1, 0, FFFFFF)",
                               "SetPixel(3, 2, 0, 808080)",
                               "SetPixel(3, 0, 1, 010101)",
                               "SetPixel(3, 1, 1, 020202)",
                               "SetPixel(3, 2, 1, 030303)",
                               "StretchCopy(1, 10, 20, 6, 4, 3, 0, 0, 3, 2)",
                               "SelectObject(3, 9)",
                               "DeleteContext(3)",
                               "DeleteObject(2)",
                               "ReleaseWindowContext(window, 1)",
                           }));
}

// Failed GDI calls are not looked at: every step still runs.
TEST(GdiSteps, GoOnThroughFailedCalls) {
  const uint8_t pixels[] = {7};
  RecordingGdi drawing;
  drawing.failing = true;
  zentrova::DrawThroughGdi(drawing, nullptr, 0, 0, 1, 1, pixels, 1, 1);
  EXPECT_EQ(drawing.calls, (Calls{
                               "WindowContext(null)",
                               "CreateCompatibleBitmap(0, 1, 1)",
                               "CreateMemoryContext(0)",
                               "SelectObject(0, 0)",
                               "SetPixel(0, 0, 0, 070707)",
                               "StretchCopy(0, 0, 0, 1, 1, 0, 0, 0, 1, 1)",
                               "SelectObject(0, 0)",
                               "DeleteContext(0)",
                               "DeleteObject(0)",
                               "ReleaseWindowContext(null, 0)",
                           }));
}

TEST(DisplayImage, RefusesAnEmptyRectangleOrImageBeforeAnyDrawingCall) {
  const uint8_t pixels[4] = {};
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct Case {
    int32_t left, top, right, bottom;
    const uint8_t* pixels;
    int32_t width, height;
  } cases[] = {
      {5, 0, 5, 10, pixels, 2, 2},
      {6, 0, 5, 10, pixels, 2, 2},
      {0, 5, 10, 5, pixels, 2, 2},
      {0, 6, 10, 5, pixels, 2, 2},
      {-1, 0, kMin, 10, pixels, 2, 2},
      {0, 0, 10, 10, nullptr, 2, 2},
      {0, 0, 10, 10, pixels, 0, 2},
      {0, 0, 10, 10, pixels, 2, -1},
      {-1200000000, 0, 1200000000, 10, pixels, 2, 2},
  };
  for (const Case& c : cases) {
    RecordingDrawing drawing;
    EXPECT_EQ(zentrova::DisplayImage(drawing, &window_tag, c.left, c.top, c.right, c.bottom,
                                     c.pixels, c.width, c.height),
              ZENTROVA_INVALID)
        << c.left << " " << c.top << " " << c.right << " " << c.bottom << " " << c.width;
    EXPECT_TRUE(drawing.calls.empty());
  }
}

// ---- Framebuffer drawing ----------------------------------------------------

constexpr uint32_t kUntouched = 0xA5A5A5A5u;

// The window points into the vector's buffer, so pixels must be declared before window, as members
// are initialized in declaration order. A copy of this struct would still draw into the original's
// pixels. Rows are packed, with a stride equal to the width.
struct Framebuffer {
  std::vector<uint32_t> pixels;
  ZentrovaWindow window;
  Framebuffer(int32_t width, int32_t height)
      : pixels(size_t(width) * size_t(height), kUntouched), window{width, height, pixels.data()} {}
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(window.width) + x]; }
};

// The multiplication repeats the byte in the three low bytes and leaves the top byte 0. No gray
// can therefore equal kUntouched, whose top byte is A5.
uint32_t Gray(uint8_t v) {
  return v * 0x010101u;
}

// The export, drawing with the framebuffer service. On Windows the export
// draws into an HWND (tests/win32/); there the framebuffer service is
// reached through the seam.
int32_t DisplayInFramebuffer(ZentrovaWindow* window, int32_t left, int32_t top, int32_t right,
                             int32_t bottom, const uint8_t* pixels, int32_t width, int32_t height) {
#if defined(_WIN32)
  zentrova::FramebufferDrawing drawing;
  return zentrova::DisplayImage(drawing, window, left, top, right, bottom, pixels, width, height);
#else
  return DisplayImage(window, left, top, right, bottom, pixels, width, height);
#endif
}

// 280 x 320 goes into 140 x 160, so each target pixel shows every second source pixel, not an
// average: screen (31, 21) shows image (2, 2), value 2 x 3 + 2 x 5 = 16. Neighbours differ by 3
// across and 5 down (modulo 256), so sampling one pixel off is noticed.
TEST(DisplayImage, ShrinksAFullImageToHalfInsideItsRectangle) {
  const int w = 280, h = 320;
  std::vector<uint8_t> image(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image[size_t(y) * w + x] = uint8_t(x * 3 + y * 5);
  Framebuffer screen(200, 200);
  ASSERT_EQ(DisplayInFramebuffer(&screen.window, 30, 20, 170, 180, image.data(), w, h), 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      // Right and bottom are exclusive: column 170 and row 180 must stay untouched.
      const bool inside = x >= 30 && x < 170 && y >= 20 && y < 180;
      const uint32_t expected =
          inside ? Gray(image[size_t(2 * (y - 20)) * w + size_t(2 * (x - 30))]) : kUntouched;
      ASSERT_EQ(screen.At(x, y), expected) << x << ", " << y;
    }
}

TEST(DisplayImage, ShowsBlackWhiteAndMiddleGray) {
  const uint8_t image[] = {0, 255, 128};
  Framebuffer screen(3, 1);
  ASSERT_EQ(DisplayInFramebuffer(&screen.window, 0, 0, 3, 1, image, 3, 1), 1);
  EXPECT_EQ(screen.pixels, (std::vector<uint32_t>{0x000000u, 0xFFFFFFu, 0x808080u}));
}

// A rectangle reaching past the window is clipped; enlarging repeats pixels.
TEST(DisplayImage, ClipsTheRectangleToTheWindow) {
  const uint8_t image[] = {10, 20, 30, 40};  // 2 x 2, enlarged to 4 x 4 at (-1, -1)
  Framebuffer screen(2, 2);
  ASSERT_EQ(DisplayInFramebuffer(&screen.window, -1, -1, 3, 3, image, 2, 2), 1);
  EXPECT_EQ(screen.pixels, (std::vector<uint32_t>{Gray(10), Gray(20), Gray(30), Gray(40)}));

  // Coordinates far outside the window: the visible part of a rectangle
  // 2^31 - 1 wide samples the image's second row and column.
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  Framebuffer far(2, 2);
  EXPECT_EQ(DisplayInFramebuffer(&far.window, kMin / 2, kMin / 2, kMax / 2, kMax / 2, image, 2, 2),
            1);
  EXPECT_EQ(far.pixels, std::vector<uint32_t>(4, Gray(40)));
  // One pixel wider or taller than that does not fit the drawing calls'
  // 32-bit extents: refused, the window left alone.
  for (const auto& [left, top, right, bottom] :
       {std::array<int32_t, 4>{kMin / 2 - 1, 0, kMax / 2, 2},
        {0, kMin / 2 - 1, 2, kMax / 2},
        {-1200000000, 0, 1200000000, 2},
        {kMin, kMin, kMax, kMax}}) {
    Framebuffer wide(2, 2);
    EXPECT_EQ(DisplayInFramebuffer(&wide.window, left, top, right, bottom, image, 2, 2),
              ZENTROVA_INVALID)
        << left << " " << top << " " << right << " " << bottom;
    EXPECT_EQ(wide.pixels, std::vector<uint32_t>(4, kUntouched));
  }
}

TEST(DisplayImage, EmptyRectangleLeavesTheWindowAlone) {
  const uint8_t image[] = {0};
  Framebuffer screen(2, 2);
  // Zero width here, zero height in the next call; both use the same screen, so the final
  // comparison covers the two.
  EXPECT_EQ(DisplayInFramebuffer(&screen.window, 1, 0, 1, 2, image, 1, 1), ZENTROVA_INVALID);
  EXPECT_EQ(DisplayInFramebuffer(&screen.window, 0, 1, 2, 1, image, 1, 1), ZENTROVA_INVALID);
  EXPECT_EQ(screen.pixels, std::vector<uint32_t>(4, kUntouched));
}

// A missing window or pixel buffer is no argument error: the rectangle and image are valid, so the
// result is 1, just as with failed drawing calls.
TEST(DisplayImage, DrawsNothingWithoutAUsableWindow) {
  const uint8_t image[] = {0};
  ZentrovaWindow no_pixels{2, 2, nullptr};
  EXPECT_EQ(DisplayInFramebuffer(nullptr, 0, 0, 1, 1, image, 1, 1), 1);
  EXPECT_EQ(DisplayInFramebuffer(&no_pixels, 0, 0, 1, 1, image, 1, 1), 1);
}

}  // namespace
