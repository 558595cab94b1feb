// Image display into real X11 windows (under Xvfb in CI), read back with
// XGetImage: what the pixels show, and that stretching follows the
// framebuffer service's rule exactly.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "device/framebuffer_drawing.h"
#include "device/xlib_drawing_linux.h"
#include "device_test_support.h"
#include "image_window.h"
#include "zentrova/zentrova.h"

// Xlib's macros (Bool, Status, None...) come last, after every other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The structure prefixes that the service declares for itself match Xlib's.
TEST(XlibDrawing, DeclaredStructureLayoutsMatchXlib) {
  namespace layout = zentrova::xlib_layout;
  EXPECT_LE(sizeof(XWindowAttributes), layout::kWindowAttributesSize);
  EXPECT_EQ(offsetof(XWindowAttributes, width), offsetof(layout::WindowAttributes, width));
  EXPECT_EQ(offsetof(XWindowAttributes, height), offsetof(layout::WindowAttributes, height));
  EXPECT_EQ(offsetof(XWindowAttributes, depth), offsetof(layout::WindowAttributes, depth));
  EXPECT_EQ(offsetof(XWindowAttributes, visual), offsetof(layout::WindowAttributes, visual));
  EXPECT_EQ(offsetof(Visual, red_mask), offsetof(layout::Visual, red_mask));
  EXPECT_EQ(offsetof(Visual, green_mask), offsetof(layout::Visual, green_mask));
  EXPECT_EQ(offsetof(Visual, blue_mask), offsetof(layout::Visual, blue_mask));
}

constexpr int kWindowWidth = 320, kWindowHeight = 360;
constexpr uint32_t kBackground = 0x3C5A78;  // as a ZentrovaWindow colour (red low)

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// A mapped window of the X server that DISPLAY names, cleared to
// kBackground before each drawing.
class XServerDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    display_.reset(static_cast<Display*>(zentrova_tools::ConnectToXServer()));
    ZENTROVA_REQUIRE_DEVICE(
        display_ != nullptr,
        "no X server (DISPLAY=" << (name ? name : "") << "; ./dev test starts Xvfb)");
    Display* d = display_.get();
    const int screen = DefaultScreen(d);
    visual_ = DefaultVisual(d, screen);
    ZENTROVA_REQUIRE_DEVICE(DefaultDepth(d, screen) == 24 && visual_->red_mask == 0xFF0000,
                            "the X server's default visual is not 24-bit TrueColor");
    window_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kWindowWidth, kWindowHeight, 0, 0,
                                  ToPixel(kBackground));
    XSelectInput(d, window_, ExposureMask);
    XMapWindow(d, window_);
    XEvent event;
    do XNextEvent(d, &event);
    while (event.type != Expose);
    target_ = {ZENTROVA_X11_WINDOW_TAG, d, window_};
  }
  void TearDown() override {
    if (display_ && window_ != 0) XDestroyWindow(display_.get(), window_);
  }

  static unsigned long ToPixel(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  }
  static uint32_t FromPixel(unsigned long pixel) {
    return uint32_t(((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16));
  }

  // The whole window as ZentrovaWindow colours, after drawing with `draw`.
  template <class Draw>
  std::vector<uint32_t> DrawAndRead(Draw draw) {
    XClearWindow(display_.get(), window_);
    draw();
    XImage* image =
        XGetImage(display_.get(), window_, 0, 0, kWindowWidth, kWindowHeight, AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    std::vector<uint32_t> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < kWindowHeight; ++y)
      for (int x = 0; x < kWindowWidth; ++x) pixels.push_back(FromPixel(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return pixels;
  }

  // What the framebuffer service draws for the same call.
  static std::vector<uint32_t> Framebuffer(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           const std::vector<uint8_t>& pixels, int32_t width,
                                           int32_t height) {
    std::vector<uint32_t> frame(size_t(kWindowWidth) * kWindowHeight, kBackground);
    ZentrovaWindow window{kWindowWidth, kWindowHeight, frame.data()};
    EXPECT_EQ(::DisplayImage(&window, left, top, right, bottom, pixels.data(), width, height),
              ZENTROVA_OK);
    return frame;
  }

  std::unique_ptr<Display, DisplayCloser> display_;
  Visual* visual_ = nullptr;
  Window window_ = 0;
  ZentrovaX11Window target_{};
};

TEST_F(XServerDrawing, GraysShowAsTheirValues) {
  const std::vector<uint8_t> grays = {0, 128, 255};
  const auto window = DrawAndRead([&] {
    EXPECT_EQ(::DisplayImage(&target_, 10, 20, 40, 30, grays.data(), 3, 1), ZENTROVA_OK);
  });
  ASSERT_FALSE(window.empty());
  // Each gray fills its 10 x 10 cell; the rest of the window is untouched.
  for (int x = 10; x < 40; ++x)
    for (int y = 20; y < 30; ++y)
      EXPECT_EQ(window[size_t(y) * kWindowWidth + x], uint32_t(grays[(x - 10) / 10]) * 0x010101u)
          << x << ", " << y;
  EXPECT_EQ(window[size_t(19) * kWindowWidth + 10], kBackground);
  EXPECT_EQ(window[size_t(20) * kWindowWidth + 40], kBackground);
}

// Stretching matches the framebuffer service pixel for pixel: a 280 x 320
// print shrunk to half, enlarged, an odd ratio, a rectangle hanging over the
// window's edges.
TEST_F(XServerDrawing, StretchMatchesTheFramebufferService) {
  constexpr int kWidth = 280, kHeight = 320;
  std::vector<uint8_t> image(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image[size_t(y) * kWidth + x] = uint8_t((x * 5) ^ (y * 3));
  const struct Case {
    int32_t left, top, right, bottom;
  } cases[] = {
      {10, 20, 150, 180},  // half size
      {0, 0, 280, 320},    // as it is
      {5, 5, 317, 351},    // enlarged by an odd ratio
      {-100, -50, 200, 230}, {250, 300, 600, 700},
  };
  for (const Case& c : cases) {
    const auto drawn = DrawAndRead([&] {
      EXPECT_EQ(
          ::DisplayImage(&target_, c.left, c.top, c.right, c.bottom, image.data(), kWidth, kHeight),
          ZENTROVA_OK);
    });
    const auto expected = Framebuffer(c.left, c.top, c.right, c.bottom, image, kWidth, kHeight);
    ASSERT_EQ(drawn.size(), expected.size());
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
      if (drawn[i] != expected[i] && wrong++ == 0) first = i;
    EXPECT_EQ(wrong, 0u) << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom
                         << ": first at " << first % kWindowWidth << ", " << first / kWindowWidth;
  }
  // Half size: window pixel (x, y) of the rectangle shows image pixel (2x, 2y).
  const auto half = DrawAndRead(
      [&] { ::DisplayImage(&target_, 10, 20, 150, 180, image.data(), kWidth, kHeight); });
  EXPECT_EQ(half[size_t(20 + 7) * kWindowWidth + 10 + 3],
            uint32_t(image[size_t(14) * kWidth + 6]) * 0x010101u);
}

// An empty rectangle returns -1 before anything reaches the server.
TEST_F(XServerDrawing, EmptyRectangleSendsNoRequest) {
  const uint8_t pixel = 0;
  const unsigned long before = XNextRequest(display_.get());
  EXPECT_EQ(::DisplayImage(&target_, 10, 10, 10, 20, &pixel, 1, 1), ZENTROVA_INVALID);
  EXPECT_EQ(::DisplayImage(&target_, 10, 20, 30, 19, &pixel, 1, 1), ZENTROVA_INVALID);
  EXPECT_EQ(XNextRequest(display_.get()), before);
}

// A target that names no display or window draws nothing and still counts as drawn.
TEST(XlibDrawing, TargetWithoutDisplayOrWindowHasNoContext) {
  const uint8_t pixel = 0;
  ZentrovaX11Window no_display{ZENTROVA_X11_WINDOW_TAG, nullptr, 5};
  EXPECT_EQ(::DisplayImage(&no_display, 0, 0, 1, 1, &pixel, 1, 1), ZENTROVA_OK);
  ZentrovaX11Window no_window{ZENTROVA_X11_WINDOW_TAG, reinterpret_cast<void*>(8), 0};
  EXPECT_EQ(::DisplayImage(&no_window, 0, 0, 1, 1, &pixel, 1, 1), ZENTROVA_OK);
  ZentrovaWindow framebuffer{1, 1, nullptr};
  EXPECT_FALSE(zentrova::XlibDrawing::IsX11Window(&framebuffer));
  EXPECT_TRUE(zentrova::XlibDrawing::IsX11Window(&no_display));
}

}  // namespace
