// The raw frame of a scanner whose device stack hands over whole images of
// any size and resolution (the libfprint scanner), and its correction into
// the 280 x 320 gray image at 500 dots per inch.
//
// Raw frame layout (kRawFrameSize bytes):
//   bytes 0..3    width in pixels, native 32-bit unsigned
//   bytes 4..7    height in pixels, native 32-bit unsigned
//   bytes 8..11   resolution in dots per inch, native 32-bit unsigned; 0 when
//                 the device did not report one (taken as 500)
//   bytes 12..15  0
//   bytes 16..    width x height gray bytes, row after row from the top
// The rest of the buffer is not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/scanner.h"

namespace zentrova {

inline constexpr int kCapturedFrameHeaderSize = 16;
inline constexpr int kCapturedFrameCapacity = kRawFrameSize - kCapturedFrameHeaderSize;
// The resolution that extraction expects.
inline constexpr int32_t kTargetDotsPerInch = 500;
// Resolutions outside this range are taken as unreported.
inline constexpr int32_t kLowestDotsPerInch = 100;
inline constexpr int32_t kHighestDotsPerInch = 5000;
// Width and height cap of a frame that has to be cut to fit the buffer.
inline constexpr int32_t kStoredWidthLimit = 344;

// Dots per inch, rounded, of a resolution in pixels per millimetre given as
// the bits of an IEEE 754 double (how libfprint reports it); 0 for zero,
// negative, non-finite or implausible values. Pure integer arithmetic.
int32_t DotsPerInchFromPixelsPerMillimetreBits(uint64_t bits);

// The length of n pixels at dpi once scaled to 500 dpi (n itself when dpi
// is 0 or 500), at least 1.
int32_t ScaledLength(int32_t n, int32_t dpi);

// Writes the out_width x out_height window at (left, top) of the image
// scaled to 500 dpi (bilinear, integer weights; a plain copy at 500 dpi or
// an unreported resolution) into out, rows out_stride bytes apart. Window
// pixels outside the scaled image are white (255).
void RenderScaledWindow(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi,
                        int32_t left, int32_t top, int32_t out_width, int32_t out_height,
                        uint8_t* out, size_t out_stride);

// Writes a captured image (width x height bytes at dpi, 0 if unreported)
// into raw. An image too large for the buffer is scaled to 500 dpi there
// and, if it still does not fit, cut around its centre to at most
// kStoredWidthLimit columns and as many rows as then fit. Returns false,
// writing nothing, for an image without pixels.
bool StoreCapturedFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi,
                        uint8_t* raw);

// The 280 x 320 image of a stored frame: scaled to 500 dpi, then cut around
// its centre or padded with white to 280 x 320. A raw frame whose header
// does not describe a stored image gives a white image.
void CorrectCapturedFrame(const uint8_t* raw, uint8_t* image);

}  // namespace zentrova
