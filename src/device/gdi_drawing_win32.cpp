/*
 * Draws a gray image into a window with the system's GDI functions. DrawImage hands a stateless
 * SystemGdi to DrawThroughGdi, which sets the order of the calls, while SystemGdi converts handles
 * and makes one GDI call per method.
 */
#include "device/gdi_drawing_win32.h"

#include <windows.h>

#include <cstdint>

#include "device/gdi_drawing_steps.h"

namespace zentrova {

namespace {

// ToHandle narrows a pointer to 32 bits. Where handles are wider, the build stops here instead of
// cutting off their upper bits.
static_assert(sizeof(HANDLE) == sizeof(GdiHandle), "GDI handles are 32-bit on this platform");

GdiHandle ToHandle(void* object) {
  return GdiHandle(reinterpret_cast<uintptr_t>(object));
}

// Undoes ToHandle; 0 becomes a null handle again.
template <class Object>
Object FromHandle(GdiHandle handle) {
  return reinterpret_cast<Object>(uintptr_t(handle));
}

// GDI's calls in the terms of DrawThroughGdi.
struct SystemGdi {
  GdiHandle WindowContext(void* window) { return ToHandle(GetDC(static_cast<HWND>(window))); }
  // The leading :: is needed in methods named like the GDI function they call: without it the name
  // would find the method itself.
  GdiHandle CreateCompatibleBitmap(GdiHandle context, int32_t width, int32_t height) {
    return ToHandle(::CreateCompatibleBitmap(FromHandle<HDC>(context), width, height));
  }
  GdiHandle CreateMemoryContext(GdiHandle context) {
    return ToHandle(CreateCompatibleDC(FromHandle<HDC>(context)));
  }
  // Returns the object that was selected before, which DrawThroughGdi selects again before it
  // deletes the context and the bitmap.
  GdiHandle SelectObject(GdiHandle context, GdiHandle object) {
    return ToHandle(::SelectObject(FromHandle<HDC>(context), FromHandle<HGDIOBJ>(object)));
  }
  // The colour has the layout of a COLORREF: red in the low byte.
  void SetPixel(GdiHandle context, int32_t x, int32_t y, uint32_t colour) {
    ::SetPixel(FromHandle<HDC>(context), x, y, COLORREF(colour));
  }
  void StretchCopy(GdiHandle target, int32_t left, int32_t top, int32_t width, int32_t height,
                   GdiHandle source, int32_t source_left, int32_t source_top, int32_t source_width,
                   int32_t source_height) {
    StretchBlt(FromHandle<HDC>(target), left, top, width, height, FromHandle<HDC>(source),
               source_left, source_top, source_width, source_height, SRCCOPY);
  }
  // For contexts from CreateCompatibleDC only; one from GetDC goes back through
  // ReleaseWindowContext.
  void DeleteContext(GdiHandle context) { DeleteDC(FromHandle<HDC>(context)); }
  void DeleteObject(GdiHandle object) { ::DeleteObject(FromHandle<HGDIOBJ>(object)); }
  void ReleaseWindowContext(void* window, GdiHandle context) {
    ReleaseDC(static_cast<HWND>(window), FromHandle<HDC>(context));
  }
};

}  // namespace

void GdiDrawing::DrawImage(void* window, int32_t left, int32_t top, int32_t width, int32_t height,
                           const uint8_t* pixels, int32_t image_width, int32_t image_height) {
  if (window == nullptr) return;
  SystemGdi gdi;
  DrawThroughGdi(gdi, window, left, top, width, height, pixels, image_width, image_height);
}

}  // namespace zentrova
