// The steps by which an image reaches a window through GDI: the image is
// set pixel by pixel into a bitmap selected into an off-screen context,
// which is then stretched into the window's rectangle; every object is
// given back in reverse order. The steps are written against any `Gdi` with
// GDI's calls (the Windows back end passes the real ones, the tests a
// recording one), so that their order is checked on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentrova {

// A GDI handle (HDC, HBITMAP, HGDIOBJ), 32 bits on the 32-bit platform; 0 is
// none, as a failed creation returns.
using GdiHandle = uint32_t;

// Gdi provides: WindowContext(window) (GetDC), CreateCompatibleBitmap(dc,
// w, h), CreateMemoryContext(dc) (CreateCompatibleDC), SelectObject(dc,
// object), SetPixel(dc, x, y, colour) (colour as a COLORREF),
// StretchCopy(dc, left, top, width, height, source dc, source left, source
// top, source width, source height) (StretchBlt with SRCCOPY),
// DeleteContext(dc) (DeleteDC), DeleteObject(object) and
// ReleaseWindowContext(window, dc) (ReleaseDC). Failed calls are not looked
// at: every step runs, as GDI tolerates null handles.
template <class Gdi>
void DrawThroughGdi(Gdi& gdi, void* window, int32_t left, int32_t top, int32_t width,
                    int32_t height, const uint8_t* pixels, int32_t image_width,
                    int32_t image_height) {
  const GdiHandle screen = gdi.WindowContext(window);
  const GdiHandle bitmap = gdi.CreateCompatibleBitmap(screen, image_width, image_height);
  const GdiHandle memory = gdi.CreateMemoryContext(screen);
  const GdiHandle replaced = gdi.SelectObject(memory, bitmap);
  for (int32_t y = 0; y < image_height; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(image_width);
    for (int32_t x = 0; x < image_width; ++x)
      gdi.SetPixel(memory, x, y, uint32_t(row[x]) * 0x010101u);
  }
  gdi.StretchCopy(screen, left, top, width, height, memory, 0, 0, image_width, image_height);
  gdi.SelectObject(memory, replaced);
  gdi.DeleteContext(memory);
  gdi.DeleteObject(bitmap);
  gdi.ReleaseWindowContext(window, screen);
}

}  // namespace zentrova
