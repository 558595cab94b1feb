/*
 * Passes each drawing operation on to the GDI function that does it, converting handles on the way
 * in and out. No state is kept here, so a failure shows only in the returned value: a null handle
 * from GDI becomes 0.
 */
#include "device/gdi_drawing_win32.h"

#include <windows.h>

#include <cstdint>

namespace zentrova {

namespace {

// A wider HANDLE would lose its upper bits in ToHandle, so such a build stops here.
static_assert(sizeof(HANDLE) == sizeof(DrawingHandle), "GDI handles are 32-bit on this platform");

DrawingHandle ToHandle(void* object) {
  return DrawingHandle(reinterpret_cast<uintptr_t>(object));
}

// Gives the same bits back as the handle type the caller names, HDC or HGDIOBJ; nothing here
// checks that the object is of that kind.
template <class Object>
Object FromHandle(DrawingHandle handle) {
  return reinterpret_cast<Object>(uintptr_t(handle));
}

}  // namespace

DrawingHandle GdiDrawing::WindowContext(void* window) {
  if (window == nullptr) return 0;
  return ToHandle(GetDC(static_cast<HWND>(window)));
}

DrawingHandle GdiDrawing::CreateCompatibleBitmap(DrawingHandle context, int32_t width,
                                                 int32_t height) {
  // The leading :: picks the GDI function; without it the name would resolve to this member.
  return ToHandle(::CreateCompatibleBitmap(FromHandle<HDC>(context), width, height));
}

DrawingHandle GdiDrawing::CreateMemoryContext(DrawingHandle context) {
  return ToHandle(CreateCompatibleDC(FromHandle<HDC>(context)));
}

DrawingHandle GdiDrawing::SelectObject(DrawingHandle context, DrawingHandle object) {
  return ToHandle(::SelectObject(FromHandle<HDC>(context), FromHandle<HGDIOBJ>(object)));
}

Colour GdiDrawing::SetPixel(DrawingHandle context, int32_t x, int32_t y, Colour colour) {
  // Colour has the layout of a COLORREF: red in the low byte.
  return ::SetPixel(FromHandle<HDC>(context), x, y, COLORREF(colour));
}

int32_t GdiDrawing::StretchCopy(DrawingHandle target, int32_t left, int32_t top, int32_t width,
                                int32_t height, DrawingHandle source, int32_t source_left,
                                int32_t source_top, int32_t source_width, int32_t source_height,
                                RasterOperation) {
  // kSourceCopy is the only operation there is.
  return StretchBlt(FromHandle<HDC>(target), left, top, width, height, FromHandle<HDC>(source),
                    source_left, source_top, source_width, source_height, SRCCOPY);
}

int32_t GdiDrawing::DeleteContext(DrawingHandle context) {
  // DeleteDC is for contexts made by CreateCompatibleDC; one from GetDC goes back through
  // ReleaseDC instead.
  return DeleteDC(FromHandle<HDC>(context));
}

int32_t GdiDrawing::DeleteObject(DrawingHandle object) {
  return ::DeleteObject(FromHandle<HGDIOBJ>(object));
}

int32_t GdiDrawing::ReleaseWindowContext(void* window, DrawingHandle context) {
  return ReleaseDC(static_cast<HWND>(window), FromHandle<HDC>(context));
}

}  // namespace zentrova
