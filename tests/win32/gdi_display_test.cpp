// DisplayImage on Windows: drawing into a real window with the system's
// drawing services, read back pixel by pixel. Needs a display (under Wine,
// an X server such as Xvfb); skips without one.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "zentrova/zentrova.h"

namespace {

constexpr COLORREF kBackground = RGB(10, 200, 30);

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

// A visible 400 x 400 window whose client area is filled with kBackground.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW type = {};
    type.lpfnWndProc = WindowProcedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"ZentrovaDisplayTest";
    RegisterClassW(&type);
    window_ = CreateWindowExW(0, type.lpszClassName, L"DisplayImage", WS_POPUP | WS_VISIBLE, 0, 0,
                              400, 400, nullptr, nullptr, type.hInstance, nullptr);
    if (window_ == nullptr)
      GTEST_SKIP() << "no window could be created (no display: is Xvfb running?)";
    HDC context = GetDC(window_);
    const RECT all = {0, 0, 400, 400};
    HBRUSH brush = CreateSolidBrush(kBackground);
    FillRect(context, &all, brush);
    DeleteObject(brush);
    ReleaseDC(window_, context);
    if (Pixel(5, 5) != kBackground) GTEST_SKIP() << "the window's pixels cannot be read back";
  }
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
  }

  COLORREF Pixel(int x, int y) const {
    HDC context = GetDC(window_);
    const COLORREF colour = GetPixel(context, x, y);
    ReleaseDC(window_, context);
    return colour;
  }

  HWND window_ = nullptr;
};

TEST_F(Window, ShowsBlackWhiteAndMiddleGray) {
  const uint8_t image[] = {0, 255, 128};
  ASSERT_EQ(DisplayImage(window_, 20, 30, 23, 31, image, 3, 1), ZENTROVA_OK);
  EXPECT_EQ(Pixel(20, 30), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(21, 30), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(22, 30), RGB(128, 128, 128));
  EXPECT_EQ(Pixel(23, 30), kBackground);
  EXPECT_EQ(Pixel(20, 31), kBackground);
}

// A 280 x 320 image of four quadrants (0, 255 / 128, 64) into a 140 x 160
// rectangle: each quadrant shrinks to 70 x 80 and nothing outside the
// rectangle changes.
TEST_F(Window, ShrinksAFullImageToHalf) {
  const int w = ZENTROVA_IMAGE_WIDTH, h = ZENTROVA_IMAGE_HEIGHT;
  std::vector<uint8_t> image(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image[size_t(y) * w + x] = y < h / 2 ? (x < w / 2 ? 0 : 255) : (x < w / 2 ? 128 : 64);
  const int left = 30, top = 20;
  ASSERT_EQ(DisplayImage(window_, left, top, left + 140, top + 160, image.data(), w, h),
            ZENTROVA_OK);
  const struct {
    int x, y;
    COLORREF colour;
  } probes[] = {
      {0, 0, RGB(0, 0, 0)},          {69, 79, RGB(0, 0, 0)},      {70, 0, RGB(255, 255, 255)},
      {139, 79, RGB(255, 255, 255)}, {0, 80, RGB(128, 128, 128)}, {69, 159, RGB(128, 128, 128)},
      {70, 80, RGB(64, 64, 64)},     {139, 159, RGB(64, 64, 64)}, {140, 0, kBackground},
      {0, 160, kBackground},         {-1, 0, kBackground},        {0, -1, kBackground},
  };
  for (const auto& p : probes)
    EXPECT_EQ(Pixel(left + p.x, top + p.y), p.colour) << p.x << ", " << p.y;
}

TEST_F(Window, EmptyRectangleDrawsNothing) {
  const uint8_t image[] = {0, 0, 0, 0};
  // Windows counts the process's drawing objects; Wine reports 0 throughout,
  // and there the seam's recording test shows that no drawing call is made.
  const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  EXPECT_EQ(DisplayImage(window_, 10, 10, 10, 12, image, 2, 2), ZENTROVA_INVALID);
  EXPECT_EQ(DisplayImage(window_, 10, 10, 12, 9, image, 2, 2), ZENTROVA_INVALID);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects);
  for (int y = 8; y < 13; ++y)
    for (int x = 8; x < 13; ++x) EXPECT_EQ(Pixel(x, y), kBackground) << x << ", " << y;
}

// A null window draws on nothing, not on the whole screen.
TEST_F(Window, NullWindowDrawsNothing) {
  const uint8_t image[] = {0};
  HDC screen = GetDC(nullptr);
  const COLORREF before = GetPixel(screen, 0, 0);
  EXPECT_EQ(DisplayImage(nullptr, 0, 0, 1, 1, image, 1, 1), ZENTROVA_OK);
  EXPECT_EQ(GetPixel(screen, 0, 0), before);
  ReleaseDC(nullptr, screen);
}

}  // namespace
