#include "device/xlib_drawing_linux.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "device/shared_library_linux.h"

namespace zentrova {

namespace {

// The Xlib calls the service makes; displays and graphics contexts opaque,
// drawables as their XIDs.
using Drawable = unsigned long;
struct Xlib {
  int (*get_window_attributes)(void* display, Drawable window, void* attributes);
  void* (*create_gc)(void* display, Drawable drawable, unsigned long mask, void* values);
  int (*free_gc)(void* display, void* gc);
  int (*set_graphics_exposures)(void* display, void* gc, int exposures);
  int (*set_foreground)(void* display, void* gc, unsigned long pixel);
  Drawable (*create_pixmap)(void* display, Drawable drawable, unsigned width, unsigned height,
                            unsigned depth);
  int (*free_pixmap)(void* display, Drawable pixmap);
  int (*draw_point)(void* display, Drawable drawable, void* gc, int x, int y);
  int (*copy_area)(void* display, Drawable source, Drawable target, void* gc, int source_x,
                   int source_y, unsigned width, unsigned height, int target_x, int target_y);
  int (*flush)(void* display);
};

std::optional<Xlib> LoadXlib() {
  void* library = OpenSharedLibrary({"libX11.so.6"});
  if (library == nullptr) return std::nullopt;
  Xlib api;
  const bool complete =
      Resolve(library, "XGetWindowAttributes", api.get_window_attributes) &&
      Resolve(library, "XCreateGC", api.create_gc) && Resolve(library, "XFreeGC", api.free_gc) &&
      Resolve(library, "XSetGraphicsExposures", api.set_graphics_exposures) &&
      Resolve(library, "XSetForeground", api.set_foreground) &&
      Resolve(library, "XCreatePixmap", api.create_pixmap) &&
      Resolve(library, "XFreePixmap", api.free_pixmap) &&
      Resolve(library, "XDrawPoint", api.draw_point) &&
      Resolve(library, "XCopyArea", api.copy_area) && Resolve(library, "XFlush", api.flush);
  if (!complete) return std::nullopt;
  return api;
}

// Loaded once, on the first drawing into an X11 window.
const Xlib* Api() {
  // A failed load is remembered too, and later calls get null without another attempt.
  static const std::optional<Xlib> api = LoadXlib();
  return api ? &*api : nullptr;
}

// The largest width or height the protocol carries.
constexpr int32_t kLargestSide = 32767;

// A component (0..255) placed into a visual's colour mask.
unsigned long Component(uint32_t value, unsigned long mask) {
  // An empty mask has no lowest set bit: countr_zero would return the full width of the type, and
  // shifting by that is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long top = mask >> shift;
  // Scales 0..255 to the mask's range with rounding. For mask 0xF800, shift is 11 and top is 31;
  // value 128 gives (3968 + 127) / 255 = 16, placed as 0x8000.
  return ((value * top + 127) / 255) << shift;
}

// The offsets in [begin, end) whose image index falls in [0, limit): a
// range, as the index never decreases with the offset. Empty: first >= second.
std::pair<int64_t, int64_t> Visible(int64_t begin, int64_t end, int64_t source_length,
                                    int64_t length, int64_t limit) {
  while (begin < end && SourceIndex(begin, source_length, length) < 0) ++begin;
  while (end > begin && SourceIndex(end - 1, source_length, length) >= limit) --end;
  return {begin, end};
}

// Runs of offsets whose image indices follow one another: copy(first
// offset, its index, count) once per run.
template <class Index, class Copy>
void ForEachRun(int64_t begin, int64_t end, Index index, Copy copy) {
  for (int64_t run = begin; run < end;) {
    int64_t next = run + 1;
    while (next < end && index(next) == index(next - 1) + 1) ++next;
    copy(run, index(run), next - run);
    run = next;
  }
}

}  // namespace

bool XlibDrawing::IsX11Window(const void* window) {
  if (window == nullptr) return false;
  int32_t tag;
  // Copying the tag out makes no demand on the alignment or type of what window points to, but
  // four bytes must be readable there.
  std::memcpy(&tag, window, sizeof tag);
  return tag == ZENTROVA_X11_WINDOW_TAG;
}

void XlibDrawing::DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                            const uint8_t* pixels, int32_t image_width, int32_t image_height) {
  if (!IsX11Window(window) || width <= 0 || height <= 0) return;
  const auto* target = static_cast<const ZentrovaX11Window*>(window);
  const Xlib* api = Api();
  if (api == nullptr || target->display == nullptr || target->window == 0) return;
  void* display = target->display;

  alignas(std::max_align_t) unsigned char storage[xlib_layout::kWindowAttributesSize] = {};
  if (api->get_window_attributes(display, target->window, storage) == 0) return;
  xlib_layout::WindowAttributes attributes;
  std::memcpy(&attributes, storage, sizeof attributes);
  if (attributes.width <= 0 || attributes.height <= 0) return;
  unsigned long masks[3] = {0, 0, 0};
  if (attributes.visual != nullptr)
    masks[0] = attributes.visual->red_mask, masks[1] = attributes.visual->green_mask,
    masks[2] = attributes.visual->blue_mask;

  // Rectangle offsets inside the window.
  const auto [i_begin, i_end] = Visible(std::max<int64_t>(0, -int64_t(left)),
                                        std::min<int64_t>(width, int64_t(attributes.width) - left),
                                        image_width, width, image_width);
  const auto [j_begin, j_end] = Visible(std::max<int64_t>(0, -int64_t(top)),
                                        std::min<int64_t>(height, int64_t(attributes.height) - top),
                                        image_height, height, image_height);
  if (i_begin >= i_end || j_begin >= j_end) return;
  const int64_t first_row = SourceIndex(j_begin, image_height, height);
  const int64_t last_row = SourceIndex(j_end - 1, image_height, height);
  const int64_t columns = i_end - i_begin;
  const int64_t rows = last_row - first_row + 1;
  if (columns > kLargestSide || rows > kLargestSide) return;

  void* gc = api->create_gc(display, target->window, 0, nullptr);
  if (gc == nullptr) return;
  // Copies between drawables would otherwise each send the client an event.
  api->set_graphics_exposures(display, gc, 0);
  const Drawable scratch = api->create_pixmap(display, target->window, unsigned(columns),
                                              unsigned(rows), unsigned(attributes.depth));
  if (scratch != 0) {
    // The scratch pixmap holds the visible columns of the image rows in use;
    // graphics context changes travel with the next request, so an unchanged
    // colour costs nothing.
    bool foreground_set = false;
    unsigned long foreground = 0;
    // Only the rows some rectangle row shows are drawn.
    int64_t drawn = -1;
    for (int64_t j = j_begin; j < j_end; ++j) {
      const int64_t sy = SourceIndex(j, image_height, height);
      if (sy == drawn) continue;
      drawn = sy;
      const int64_t r = sy - first_row;
      const uint8_t* row = pixels + size_t(sy) * size_t(image_width);
      for (int64_t i = i_begin; i < i_end; ++i) {
        const uint32_t gray = row[size_t(SourceIndex(i, image_width, width))];
        const unsigned long pixel =
            Component(gray, masks[0]) | Component(gray, masks[1]) | Component(gray, masks[2]);
        if (!foreground_set || pixel != foreground) {
          api->set_foreground(display, gc, pixel);
          foreground = pixel;
          foreground_set = true;
        }
        api->draw_point(display, scratch, gc, int(i - i_begin), int(r));
      }
    }
    // A plain variable: clang before 16 cannot capture a structured binding.
    const int64_t window_x = left + i_begin;
    ForEachRun(
        j_begin, j_end, [&](int64_t j) { return SourceIndex(j, image_height, height); },
        [&](int64_t j, int64_t sy, int64_t count) {
          api->copy_area(display, scratch, target->window, gc, 0, int(sy - first_row),
                         unsigned(columns), unsigned(count), int(window_x), int(top + j));
        });
    api->free_pixmap(display, scratch);
  }
  api->free_gc(display, gc);
  api->flush(display);
}

}  // namespace zentrova
