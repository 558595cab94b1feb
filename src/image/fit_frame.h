// Bringing an image of any size and resolution to the 280 x 320 frame the
// extraction works on: resampling to 500 dpi with an area filter, and the
// choice of the 280 x 320 window (centred, or placed on the finger). Used by
// the tools and by scanner adapters whose frames come in other sizes.
// Integer arithmetic only, like the rest of the library.
#pragma once

#include <cstdint>

namespace zentrova {

// The largest side accepted from a source image, before and after resampling.
inline constexpr int kMaxSourceSide = 8192;
// The resolution the extraction's constants are tuned for.
inline constexpr int kFrameDpi = 500;
// Resolutions accepted for resampling.
inline constexpr int kMinSourceDpi = 50;
inline constexpr int kMaxSourceDpi = 10000;

// Where the frame's top-left corner lies in the source image; negative
// offsets mean the frame reaches past the image's left or top edge, and what
// lies outside the image is filled with white.
struct FrameWindow {
  int left = 0;
  int top = 0;
};

// The centred window: when cropping, (width - frame_width) / 2 columns are
// dropped on the left (an odd difference drops one more on the right); when
// padding, (frame_width - width) / 2 white columns go on the left and the rest
// on the right. Rows likewise.
FrameWindow CentredWindow(int width, int height, int frame_width, int frame_height);

// The window centred on the finger: on the centroid of the pixels darker than
// the image's mean, each weighted by how much darker it is, clamped so that the
// window stays inside the image. Along a side shorter than the frame, the
// image is padded as in CentredWindow. An image without any dark pixel gets
// the centred window.
FrameWindow FingerWindow(const uint8_t* pixels, int width, int height, int frame_width,
                         int frame_height);

// Copies the window of the image into frame (frame_width x frame_height, row
// after row), white (255) where the window lies outside the image.
void CopyWindow(const uint8_t* pixels, int width, int height, FrameWindow window, uint8_t* frame,
                int frame_width, int frame_height);

// The length of a side of `side` pixels at `dpi` once resampled to 500 dpi
// (rounded to the nearest pixel, at least 1); 0 when dpi is outside
// kMinSourceDpi..kMaxSourceDpi or the result would exceed kMaxSourceSide.
int ResampledSide(int side, int dpi);

// Resamples an image scanned at dpi_x by dpi_y to 500 dpi with an area filter:
// each output pixel is the mean of the source area it covers, every source
// pixel weighted by the part of it inside that area, rounded to nearest.
// out holds ResampledSide(width, dpi_x) x ResampledSide(height, dpi_y) pixels.
// Returns false, leaving out untouched, when a size or resolution is out of
// range or working memory runs out.
bool ResampleTo500Dpi(const uint8_t* pixels, int width, int height, int dpi_x, int dpi_y,
                      uint8_t* out);

}  // namespace zentrova
