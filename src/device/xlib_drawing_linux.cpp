/*
 * Draws into an X11 window through handles for contexts and bitmaps, calling Xlib by pointers
 * looked up at run time. A window context comes first; memory contexts and bitmaps take their
 * display, depth and colour masks from an existing context. Pixels are set in a bitmap selected
 * into a memory context, and StretchCopy then scales that bitmap into the window by way of a
 * scratch pixmap. Xlib queues the requests, and releasing the window context flushes them to the
 * server.
 */
#include "device/xlib_drawing_linux.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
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
  int (*fill_rectangle)(void* display, Drawable drawable, void* gc, int x, int y, unsigned width,
                        unsigned height);
  int (*copy_area)(void* display, Drawable source, Drawable target, void* gc, int source_x,
                   int source_y, unsigned width, unsigned height, int target_x, int target_y);
  int (*flush)(void* display);
};

std::optional<Xlib> LoadXlib() {
  void* library = OpenSharedLibrary({"libX11.so.6"});
  if (library == nullptr) return std::nullopt;
  Xlib api;
  // Lookup stops at the first missing symbol and leaves the later pointers unset, so an incomplete
  // table is never returned.
  const bool complete =
      Resolve(library, "XGetWindowAttributes", api.get_window_attributes) &&
      Resolve(library, "XCreateGC", api.create_gc) && Resolve(library, "XFreeGC", api.free_gc) &&
      Resolve(library, "XSetGraphicsExposures", api.set_graphics_exposures) &&
      Resolve(library, "XSetForeground", api.set_foreground) &&
      Resolve(library, "XCreatePixmap", api.create_pixmap) &&
      Resolve(library, "XFreePixmap", api.free_pixmap) &&
      Resolve(library, "XDrawPoint", api.draw_point) &&
      Resolve(library, "XFillRectangle", api.fill_rectangle) &&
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

// source_begin + offset * source_length / length: the source index under
// target offset, the framebuffer service's rule.
int64_t SourceIndex(int64_t source_begin, int64_t offset, int64_t source_length, int64_t length) {
  // The 64-bit product cannot overflow for 32-bit operands. Stretching 4 source pixels over 8
  // target pixels, offset 5 takes source index 5 * 4 / 8 = 2.
  return source_begin + offset * source_length / length;
}

// The offsets in [begin, end) whose source index falls in [0, limit): a
// range, as the index never decreases with the offset. Empty: first >= second.
std::pair<int64_t, int64_t> Visible(int64_t begin, int64_t end, int64_t source_begin,
                                    int64_t source_length, int64_t length, int64_t limit) {
  while (begin < end && SourceIndex(source_begin, begin, source_length, length) < 0) ++begin;
  while (end > begin && SourceIndex(source_begin, end - 1, source_length, length) >= limit) --end;
  // With source_begin -2, 4 source pixels over 8 offsets and limit 4, offsets 0 to 3 map to -2,
  // -2, -1, -1 and are dropped, which leaves [4, 8).
  return {begin, end};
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

XlibDrawing::~XlibDrawing() {
  for (Object& object : objects_.all()) {
    // Free resets the object, so the display and the kind are read beforehand.
    void* display = object.display;
    const bool window = object.kind == Kind::kWindowContext;
    Free(object);
    if (window) Api()->flush(display);
  }
}

DrawingHandle XlibDrawing::Add(Object&& object) {
  const DrawingHandle handle = objects_.Add(std::move(object));
  // Handle 0 means the object was not taken in. Freeing it here lets callers return the result of
  // Add directly without leaking a pixmap or graphics context.
  if (handle == 0) Free(object);
  return handle;
}

void XlibDrawing::Free(Object& object) {
  const Xlib* api = Api();
  // Only a bitmap owns its drawable. A window context's drawable is the caller's window, and a
  // memory context borrows that of the context it was made from.
  if (api != nullptr && object.kind == Kind::kBitmap)
    api->free_pixmap(object.display, object.drawable);
  if (api != nullptr && object.gc != nullptr) api->free_gc(object.display, object.gc);
  object = Object{};
}

void XlibDrawing::SetForeground(Object& context, unsigned long pixel) {
  // Graphics context changes travel with the next request; an unchanged
  // colour costs nothing.
  if (context.foreground_set && context.foreground == pixel) return;
  Api()->set_foreground(context.display, context.gc, pixel);
  context.foreground = pixel;
  context.foreground_set = true;
}

DrawingHandle XlibDrawing::WindowContext(void* window) {
  if (!IsX11Window(window)) return 0;
  const auto* target = static_cast<const ZentrovaX11Window*>(window);
  const Xlib* api = Api();
  if (api == nullptr || target->display == nullptr || target->window == 0) return 0;

  // Xlib writes its whole attributes structure, so it gets a buffer of that size, aligned for any
  // type; only the leading part is copied out below.
  alignas(std::max_align_t) unsigned char storage[xlib_layout::kWindowAttributesSize] = {};
  if (api->get_window_attributes(target->display, target->window, storage) == 0) return 0;
  xlib_layout::WindowAttributes attributes;
  std::memcpy(&attributes, storage, sizeof attributes);
  if (attributes.width <= 0 || attributes.height <= 0) return 0;

  Object context;
  context.kind = Kind::kWindowContext;
  context.display = target->display;
  // The caller's pointer itself is kept, as ReleaseWindowContext compares it to check that window
  // and context belong together.
  context.window = target;
  context.drawable = target->window;
  // The size is read once here, and StretchCopy clips against it.
  context.width = attributes.width;
  context.height = attributes.height;
  context.depth = uint32_t(attributes.depth);
  if (attributes.visual != nullptr)
    context.masks = {attributes.visual->red_mask, attributes.visual->green_mask,
                     attributes.visual->blue_mask};
  context.gc = api->create_gc(target->display, target->window, 0, nullptr);
  if (context.gc == nullptr) return 0;
  // Copies between drawables would otherwise each send the client an event.
  api->set_graphics_exposures(target->display, context.gc, 0);
  return Add(std::move(context));
}

DrawingHandle XlibDrawing::CreateCompatibleBitmap(DrawingHandle context, int32_t width,
                                                  int32_t height) {
  Object* owner = objects_.AnyContext(context);
  // The bounds also keep the conversions to unsigned below exact.
  if (owner == nullptr || width <= 0 || height <= 0 || width > kLargestSide ||
      height > kLargestSide)
    return 0;
  const Xlib* api = Api();
  Object bitmap;
  bitmap.kind = Kind::kBitmap;
  bitmap.display = owner->display;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.depth = owner->depth;
  bitmap.masks = owner->masks;
  bitmap.drawable = api->create_pixmap(owner->display, owner->drawable, unsigned(width),
                                       unsigned(height), owner->depth);
  if (bitmap.drawable == 0) return 0;
  // A new pixmap holds whatever the server had; bitmaps start black.
  SetForeground(*owner, 0);
  // This changes the foreground of the owner's graphics context. As the change went through
  // SetForeground, the next SetPixel there notices it and sets its own colour again.
  api->fill_rectangle(owner->display, bitmap.drawable, owner->gc, 0, 0, unsigned(width),
                      unsigned(height));
  return Add(std::move(bitmap));
}

DrawingHandle XlibDrawing::CreateMemoryContext(DrawingHandle context) {
  Object* owner = objects_.AnyContext(context);
  if (owner == nullptr) return 0;
  const Xlib* api = Api();
  Object memory;
  memory.kind = Kind::kMemoryContext;
  memory.display = owner->display;
  memory.drawable = owner->drawable;  // what new bitmaps are made compatible with
  memory.depth = owner->depth;
  memory.masks = owner->masks;
  // X allows a graphics context on any drawable with the same screen and depth as the one it was
  // created for, so this one also works on the bitmaps selected later.
  memory.gc = api->create_gc(owner->display, owner->drawable, 0, nullptr);
  if (memory.gc == nullptr) return 0;
  api->set_graphics_exposures(owner->display, memory.gc, 0);
  return Add(std::move(memory));
}

DrawingHandle XlibDrawing::SelectObject(DrawingHandle context, DrawingHandle object) {
  return objects_.Select(context, object);
}

Colour XlibDrawing::SetPixel(DrawingHandle context, int32_t x, int32_t y, Colour colour) {
  Object* bitmap = objects_.SelectedBitmap(context);
  if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
    return kNoColour;
  // The unchecked dereference relies on SelectedBitmap having found a bitmap, which requires
  // context to be a memory context.
  Object& memory = *objects_.Find(context, Kind::kMemoryContext);
  // A Colour holds red in its lowest byte, then green, then blue. Pure red, 0x0000FF, becomes
  // pixel 0xFF0000 under a red mask of 0xFF0000.
  const unsigned long pixel = Component(colour & 0xFF, memory.masks.red) |
                              Component((colour >> 8) & 0xFF, memory.masks.green) |
                              Component((colour >> 16) & 0xFF, memory.masks.blue);
  SetForeground(memory, pixel);
  Api()->draw_point(memory.display, bitmap->drawable, memory.gc, x, y);
  return colour;
}

int32_t XlibDrawing::StretchCopy(DrawingHandle target, int32_t left, int32_t top, int32_t width,
                                 int32_t height, DrawingHandle source, int32_t source_left,
                                 int32_t source_top, int32_t source_width, int32_t source_height,
                                 RasterOperation) {
  Object* screen = objects_.Find(target, Kind::kWindowContext);
  const Object* bitmap = objects_.SelectedBitmap(source);
  if (screen == nullptr || bitmap == nullptr) return 0;
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return 0;

  // Target offsets inside the window whose source pixels exist.
  const auto columns_shown = Visible(std::max<int64_t>(0, -int64_t(left)),
                                     std::min<int64_t>(width, int64_t(screen->width) - left),
                                     source_left, source_width, width, bitmap->width);
  const auto rows_shown = Visible(std::max<int64_t>(0, -int64_t(top)),
                                  std::min<int64_t>(height, int64_t(screen->height) - top),
                                  source_top, source_height, height, bitmap->height);
  // With left -10, width 100 and a window 50 wide, the offsets start out as [10, 60): offset 10
  // falls on window column 0 and offset 59 on column 49. Visible then drops those without a source
  // pixel.
  const int64_t i_begin = columns_shown.first, i_end = columns_shown.second;
  const int64_t j_begin = rows_shown.first, j_end = rows_shown.second;
  // Nothing to show counts as success. Leaving here also keeps zero sizes away from the pixmap
  // request, which X rejects.
  if (i_begin >= i_end || j_begin >= j_end) return 1;

  const Xlib* api = Api();
  void* display = screen->display;
  // The scratch pixmap holds the picked columns of the source rows in use.
  const int64_t first_row = SourceIndex(source_top, j_begin, source_height, height);
  // The source index never decreases with the offset, so the first and last visible offsets give
  // the full span of source rows.
  const int64_t last_row = SourceIndex(source_top, j_end - 1, source_height, height);
  // The scratch pixmap is as wide as the visible target but only as tall as the source rows in
  // use: columns are scaled on the way in, rows on the way out.
  const auto columns = unsigned(i_end - i_begin);
  const auto rows = unsigned(last_row - first_row + 1);
  // X copies only between drawables of equal depth, so the scratch pixmap takes the bitmap's
  // depth.
  const Drawable scratch =
      api->create_pixmap(display, screen->drawable, columns, rows, bitmap->depth);
  if (scratch == 0) return 0;

  // Runs of offsets whose source indices follow one another go in one copy.
  auto for_each_run = [](int64_t begin, int64_t end, auto index, auto copy) {
    for (int64_t run = begin; run < end;) {
      // Doubling 4 pixels gives indices 0,0,1,1,2,2,3,3 and the runs [0,1), [1,3), [3,5), [5,7),
      // [7,8): five copies instead of eight. At equal sizes everything goes in a single copy.
      int64_t next = run + 1;
      while (next < end && index(next) == index(next - 1) + 1) ++next;
      copy(run, index(run), next - run);
      run = next;
    }
  };
  for_each_run(
      i_begin, i_end, [&](int64_t i) { return SourceIndex(source_left, i, source_width, width); },
      [&](int64_t i, int64_t sx, int64_t count) {
        // Each copy moves a block of neighbouring columns over all the source rows in use, to the
        // position of its first target offset in the scratch pixmap.
        api->copy_area(display, bitmap->drawable, scratch, screen->gc, int(sx), int(first_row),
                       unsigned(count), rows, int(i - i_begin), 0);
      });
  for_each_run(
      j_begin, j_end, [&](int64_t j) { return SourceIndex(source_top, j, source_height, height); },
      [&](int64_t j, int64_t sy, int64_t count) {
        // Scratch row 0 holds source row first_row, hence the subtraction. When enlarging, the
        // same scratch row is copied to several target rows.
        api->copy_area(display, scratch, screen->drawable, screen->gc, 0, int(sy - first_row),
                       columns, unsigned(count), int(left + i_begin), int(top + j));
      });
  // The server handles a client's requests in order, so the copies queued above are carried out
  // before the pixmap goes.
  api->free_pixmap(display, scratch);
  return 1;
}

int32_t XlibDrawing::DeleteContext(DrawingHandle context) {
  Object* memory = objects_.Find(context, Kind::kMemoryContext);
  if (memory == nullptr) return 0;
  // This releases the graphics context only; a bitmap selected into it stays until DeleteObject or
  // the destructor frees it.
  Free(*memory);
  return 1;
}

int32_t XlibDrawing::DeleteObject(DrawingHandle object) {
  Object* bitmap = objects_.Find(object, Kind::kBitmap);
  if (bitmap == nullptr) return 0;
  Free(*bitmap);
  return 1;
}

int32_t XlibDrawing::ReleaseWindowContext(void* window, DrawingHandle context) {
  Object* screen = objects_.Find(context, Kind::kWindowContext);
  // A context is released only together with the same window pointer it was obtained for.
  if (screen == nullptr || screen->window != window) return 0;
  void* display = screen->display;
  Free(*screen);
  // Sends out the drawing requests still queued in Xlib, so that the picture appears without
  // waiting for the application's next call.
  Api()->flush(display);
  return 1;
}

}  // namespace zentrova
