/*
 * Shows a gray image in an X11 window with a template's minutiae marked on it, and blocks until
 * the user dismisses it. Open connects, keeps the pixels, turns the template into marks, maps the
 * window and returns after its first exposure; WaitForKey then draws, and redraws, from that kept
 * state. Both it and Draw use the connection unchecked, so they may run only after an Open that
 * returned "". ShowInWindow runs the whole sequence on a local object, whose destructor closes the
 * connection.
 */
#include "image_window.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "zentrova/template_fields.h"
#include "zentrova/zentrova.h"

// Xlib's macros (Bool, Status, None...) come after every other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zentrova_tools {

namespace {

Display* AsDisplay(void* display) {
  return static_cast<Display*>(display);
}

}  // namespace

void* ConnectToXServer() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // XOpenDisplay reports failure only as null, so errno tells the reason; clearing it keeps a
    // value left by an earlier call from deciding the retry.
    errno = 0;
    if (Display* display = XOpenDisplay(name)) return display;
    // Transient refusals; a display that is not there fails at once.
    if (errno != EAGAIN && errno != ECONNRESET && errno != EINTR) return nullptr;
    // 100 attempts with 20 ms after each give the two-second limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

ImageWindow::~ImageWindow() {
  if (display_ == nullptr) return;
  if (window_ != 0) XDestroyWindow(AsDisplay(display_), window_);
  XCloseDisplay(AsDisplay(display_));
}

std::string ImageWindow::Open(std::vector<uint8_t> pixels, int width, int height,
                              const uint8_t* feature, const std::string& title) {
  const char* name = std::getenv("DISPLAY");
  Display* display = AsDisplay(ConnectToXServer());
  if (display == nullptr)
    return std::string("cannot open the X display ") + (name != nullptr ? name : "(DISPLAY unset)");
  // Stored before anything else is done with the connection, so that the destructor closes it from
  // here on.
  display_ = display;
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;

  if (feature != nullptr) {
    // The library reads the template's minutiae.
    ZentrovaTemplateFields fields;
    GetTemplateFields(feature, &fields);
    for (int i = 0; i < fields.minutia_count; ++i) {
      const ZentrovaMinutia& m = fields.minutiae[i];
      // Marks stay in image pixels and Draw applies kScale. Kind 1 is a bifurcation; every other
      // kind is drawn as an ending.
      marks_.push_back({m.x, m.y, m.direction, m.kind == 1});
    }
  }

  const int screen = DefaultScreen(display);
  window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                unsigned(width * kScale), unsigned(height * kScale), 0,
                                BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window_, title.c_str());
  Atom close_message = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Asks the window manager to send a ClientMessage when the user closes the window, instead of
  // cutting the connection; WaitForKey compares against the atom kept here.
  XSetWMProtocols(display, window_, &close_message, 1);
  close_message_ = close_message;
  // Selected before mapping: if the first Expose were not reported, the loop below could wait
  // forever.
  XSelectInput(display, window_, ExposureMask | KeyPressMask);
  XMapWindow(display, window_);
  // Drawing before the window is first exposed would be lost.
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != Expose);
  return "";
}

void ImageWindow::Draw() {
  Display* display = AsDisplay(display_);
  ZentrovaX11Window target{ZENTROVA_X11_WINDOW_TAG, display, window_};
  DisplayImage(&target, 0, 0, width_ * kScale, height_ * kScale, pixels_.data(), width_, height_);

  // Endings red, bifurcations blue: a square on the minutia and a tick along
  // its direction (degrees counter-clockwise, y pointing down).
  GC gc = XCreateGC(display, window_, 0, nullptr);
  XSetLineAttributes(display, gc, 2, LineSolid, CapRound, JoinRound);
  for (const Mark& mark : marks_) {
    XSetForeground(display, gc, mark.bifurcation ? 0x2040FF : 0xE02020);
    const int x = mark.x * kScale, y = mark.y * kScale;
    XDrawRectangle(display, window_, gc, x - 4, y - 4, 8, 8);
    const double angle = mark.direction * std::numbers::pi / 180;
    // Minus on y because rows grow downwards: direction 90 ends the tick at (x, y - 14), straight
    // up.
    XDrawLine(display, window_, gc, x, y, x + int(std::lround(14 * std::cos(angle))),
              y - int(std::lround(14 * std::sin(angle))));
  }
  XFreeGC(display, gc);
  XFlush(display);
}

void ImageWindow::WaitForKey() {
  Display* display = AsDisplay(display_);
  Draw();
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    // count is the number of Expose events still to follow, so a run of them causes one redraw, at
    // its last.
    if (event.type == Expose && event.xexpose.count == 0) Draw();
    if (event.type == KeyPress) return;
    if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == close_message_) return;
  }
}

std::string ShowInWindow(std::vector<uint8_t> pixels, int width, int height, const uint8_t* feature,
                         const std::string& title) {
  ImageWindow window;
  const std::string error = window.Open(std::move(pixels), width, height, feature, title);
  if (!error.empty()) return error;
  window.WaitForKey();
  return "";
}

}  // namespace zentrova_tools
