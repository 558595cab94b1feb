// The command-line program's window: the image through DisplayImage at twice
// its size, a template's minutiae over it.
#include "image_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "extract/extract_features.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

TEST(XServerImageWindow, ShowsTheImageEnlargedWithTheMinutiaeOverIt) {
  // This connection only finds out whether a server is there; the window opens its own.
  auto* probe = static_cast<Display*>(zentrova_tools::ConnectToXServer());
  ZENTROVA_REQUIRE_DEVICE(probe != nullptr, "no X server (./dev test starts Xvfb)");
  XCloseDisplay(probe);

  auto print = zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
  ASSERT_TRUE(print);
  // Extraction gets a copy to work on, because the original pixels are shown and compared below.
  std::vector<uint8_t> scratch = print->pixels, feature(ZENTROVA_TEMPLATE_SIZE);
  ASSERT_EQ(zentrova::ExtractFeatures(scratch.data(), feature.data()), ZENTROVA_OK);

  for (const bool with_template : {false, true}) {
    zentrova_tools::ImageWindow window;
    ASSERT_EQ(window.Open(print->pixels, print->width, print->height,
                          with_template ? feature.data() : nullptr, "test"),
              "");
    window.Draw();
    auto* display = static_cast<Display*>(window.display());
    // Each image pixel fills a square of kScale by kScale window pixels, so dividing window
    // coordinates by the scale leads back to it.
    const int scale = zentrova_tools::ImageWindow::kScale;
    XImage* shown = XGetImage(display, window.window(), 0, 0, unsigned(print->width * scale),
                              unsigned(print->height * scale), AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    int gray = 0, coloured = 0;
    for (int y = 0; y < print->height * scale; ++y)
      for (int x = 0; x < print->width * scale; ++x) {
        const unsigned long pixel = XGetPixel(shown, x, y);
        const unsigned long value = print->pixels[size_t(y / scale) * print->width + x / scale];
        // The factor repeats the gray value in all three colour bytes, 0x80 becoming 0x808080. A
        // pixel counts as coloured when its red and blue bytes differ, which no gray does.
        if (pixel == value * 0x010101u) ++gray;
        if (((pixel >> 16) & 0xFF) != (pixel & 0xFF)) ++coloured;
      }
    XDestroyImage(shown);
    const int all = print->width * print->height * scale * scale;
    // Minutiae must add some colour yet leave more than three quarters of the image as it was.
    // Without a template the whole window must match exactly.
    if (with_template) {
      EXPECT_GT(coloured, 0);
      EXPECT_GT(gray, all * 3 / 4);
    } else {
      EXPECT_EQ(gray, all);
    }
  }
}

}  // namespace
