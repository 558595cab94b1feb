// The objects of a drawing service that hands out its own handles (the
// framebuffer and Xlib services): handle h is the h-th object made; a
// deleted object keeps its slot, marked gone, so handles are never reused
// within one service.
#pragma once

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "device/drawing_service.h"

namespace zentrova {

enum class DrawingObjectKind : uint8_t { kGone, kWindowContext, kMemoryContext, kBitmap };

// Object needs the members `DrawingObjectKind kind` and, for off-screen
// contexts, `DrawingHandle selected` (the bitmap selected into it).
template <class Object>
class DrawingObjects {
 public:
  using Kind = DrawingObjectKind;

  // Handle of a new object; 0 when memory runs out (object is then left as
  // it was).
  DrawingHandle Add(Object&& object) {
    try {
      objects_.push_back(std::move(object));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    return DrawingHandle(objects_.size());
  }

  // The live object of that kind behind handle, or null.
  Object* Find(DrawingHandle handle, Kind kind) {
    if (handle == 0 || handle > objects_.size()) return nullptr;
    Object& object = objects_[handle - 1];
    return object.kind == kind ? &object : nullptr;
  }

  // A window or off-screen context behind handle, or null.
  Object* AnyContext(DrawingHandle handle) {
    Object* context = Find(handle, Kind::kWindowContext);
    return context != nullptr ? context : Find(handle, Kind::kMemoryContext);
  }

  // The bitmap selected into an off-screen context, or null.
  Object* SelectedBitmap(DrawingHandle context) {
    Object* memory = Find(context, Kind::kMemoryContext);
    return memory == nullptr ? nullptr : Find(memory->selected, Kind::kBitmap);
  }

  // Selects a bitmap (or none, 0) into an off-screen context and returns the
  // one it replaces; anything else selects nothing and returns 0.
  DrawingHandle Select(DrawingHandle context, DrawingHandle object) {
    Object* memory = Find(context, Kind::kMemoryContext);
    if (memory == nullptr || (object != 0 && Find(object, Kind::kBitmap) == nullptr)) return 0;
    return std::exchange(memory->selected, object);
  }

  std::vector<Object>& all() { return objects_; }

 private:
  std::vector<Object> objects_;
};

}  // namespace zentrova
