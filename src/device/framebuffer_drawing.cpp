/*
 * Implements the drawing operations in plain memory. Window contexts, off-screen contexts and
 * bitmaps are entries of one object table, and handles are looked up there by kind, so a zero or
 * deleted handle, or one of the wrong kind, finds nothing to work on. Pixels are set in the bitmap
 * selected into an off-screen context, and only StretchCopy writes to the window's own pixels. A
 * window context keeps just a pointer to the window, which must stay valid while the context is in
 * use.
 */
#include "device/framebuffer_drawing.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace zentrova {

// Assigning an empty object frees a bitmap's pixels and makes later lookups of the handle fail,
// while the slot stays so that the other handles keep their meaning.
int32_t FramebufferDrawing::Remove(DrawingHandle handle, Kind kind) {
  Object* object = objects_.Find(handle, kind);
  if (object == nullptr) return 0;
  *object = Object{};
  return 1;
}

DrawingHandle FramebufferDrawing::WindowContext(void* window) {
  auto* target = static_cast<ZentrovaWindow*>(window);
  if (target == nullptr || target->pixels == nullptr || target->width <= 0 || target->height <= 0)
    return 0;
  Object context;
  context.kind = Kind::kWindowContext;
  context.window = target;
  return objects_.Add(std::move(context));
}

DrawingHandle FramebufferDrawing::CreateCompatibleBitmap(DrawingHandle context, int32_t width,
                                                         int32_t height) {
  if (objects_.AnyContext(context) == nullptr) return 0;
  if (width <= 0 || height <= 0) return 0;
  Object bitmap;
  bitmap.kind = Kind::kBitmap;
  bitmap.width = width;
  bitmap.height = height;
  const uint64_t count = uint64_t(width) * uint64_t(height);
  // Above this limit assign would throw length_error, which the handler below does not catch.
  if (count > bitmap.pixels.max_size()) return 0;
  try {
    bitmap.pixels.assign(size_t(count), 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return objects_.Add(std::move(bitmap));
}

DrawingHandle FramebufferDrawing::CreateMemoryContext(DrawingHandle context) {
  if (objects_.AnyContext(context) == nullptr) return 0;
  Object memory;
  memory.kind = Kind::kMemoryContext;
  return objects_.Add(std::move(memory));
}

DrawingHandle FramebufferDrawing::SelectObject(DrawingHandle context, DrawingHandle object) {
  return objects_.Select(context, object);
}

Colour FramebufferDrawing::SetPixel(DrawingHandle context, int32_t x, int32_t y, Colour colour) {
  Object* bitmap = objects_.SelectedBitmap(context);
  if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
    return kNoColour;
  bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)] = colour;
  return colour;
}

int32_t FramebufferDrawing::StretchCopy(DrawingHandle target, int32_t left, int32_t top,
                                        int32_t width, int32_t height, DrawingHandle source,
                                        int32_t source_left, int32_t source_top,
                                        int32_t source_width, int32_t source_height,
                                        RasterOperation) {
  Object* screen = objects_.Find(target, Kind::kWindowContext);
  const Object* bitmap = objects_.SelectedBitmap(source);
  if (screen == nullptr || bitmap == nullptr) return 0;
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return 0;
  ZentrovaWindow& window = *screen->window;
  // Target offsets i, j that land inside the window.
  const int64_t i_begin = std::max<int64_t>(0, -int64_t(left));
  // With left = -3, width = 10 and a window 5 wide, i runs from 3 to 7 and lands on columns 0 to
  // 4.
  const int64_t i_end = std::min<int64_t>(width, int64_t(window.width) - left);
  const int64_t j_begin = std::max<int64_t>(0, -int64_t(top));
  const int64_t j_end = std::min<int64_t>(height, int64_t(window.height) - top);
  for (int64_t j = j_begin; j < j_end; ++j) {
    // The division rounds down: 3 source rows on 6 target rows give 0 0 1 1 2 2. j is 64-bit, so
    // the product cannot overflow.
    const int64_t sy = source_top + j * source_height / height;
    // Target rows without a source row keep what they show.
    if (sy < 0 || sy >= bitmap->height) continue;
    const Colour* from = &bitmap->pixels[size_t(sy) * size_t(bitmap->width)];
    uint32_t* to = window.pixels + size_t(top + j) * size_t(window.width);
    for (int64_t i = i_begin; i < i_end; ++i) {
      const int64_t sx = source_left + i * source_width / width;
      if (sx >= 0 && sx < bitmap->width) to[size_t(left + i)] = from[size_t(sx)];
    }
  }
  return 1;
}

int32_t FramebufferDrawing::DeleteContext(DrawingHandle context) {
  return Remove(context, Kind::kMemoryContext);
}

int32_t FramebufferDrawing::DeleteObject(DrawingHandle object) {
  return Remove(object, Kind::kBitmap);
}

int32_t FramebufferDrawing::ReleaseWindowContext(void* window, DrawingHandle context) {
  const Object* screen = objects_.Find(context, Kind::kWindowContext);
  // A context is released only together with the window it was made for.
  if (screen == nullptr || screen->window != window) return 0;
  return Remove(context, Kind::kWindowContext);
}

}  // namespace zentrova
