// A gray image shown in an X11 window through the library's DisplayImage,
// with the minutiae of a template drawn over it, for the command-line
// program's `show --window`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrova_tools {

// A connection (Display*) to the X server that DISPLAY names, or null. A busy
// server may refuse or drop a new connection for a moment (its queue of new
// connections full); that is retried for up to two seconds.
void* ConnectToXServer();

class ImageWindow {
 public:
  // Magnification of the image in the window.
  static constexpr int kScale = 2;

  ImageWindow() = default;
  ImageWindow(const ImageWindow&) = delete;
  ImageWindow& operator=(const ImageWindow&) = delete;
  ~ImageWindow();

  // Connects to the X server that DISPLAY names and maps a window for a
  // width x height image (kScale times larger) titled title. feature, when
  // given, is a scrambled 480-byte template whose minutiae are drawn over
  // the image. Returns "" or what went wrong.
  std::string Open(std::vector<uint8_t> pixels, int width, int height, const uint8_t* feature,
                   const std::string& title);
  // Draws the image and the minutiae.
  void Draw();
  // Redraws on every exposure until a key is pressed or the window closed.
  void WaitForKey();

  void* display() const { return display_; }
  unsigned long window() const { return window_; }

 private:
  struct Mark {
    int x, y, direction;
    bool bifurcation;
  };

  void* display_ = nullptr;  // Display*
  unsigned long window_ = 0;
  unsigned long close_message_ = 0;  // the WM_DELETE_WINDOW atom
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::vector<Mark> marks_;
};

// Opens the window and waits for a key. Returns "" or what went wrong.
std::string ShowInWindow(std::vector<uint8_t> pixels, int width, int height, const uint8_t* feature,
                         const std::string& title);

}  // namespace zentrova_tools
