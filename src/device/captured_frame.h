// The raw frame of a scanner whose device stack hands over whole images of
// any size and resolution (the libfprint scanner), and its correction into
// the 280 x 320 gray image at 500 dots per inch, by the command-line
// program's rule: resampled to 500 dpi, then a frame of 280 x 320 kept as it
// is and any other fitted on the finger (image/fit_frame.h).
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

#include <cstdint>

#include "device/scanner.h"

namespace zentrova {

inline constexpr int kCapturedFrameHeaderSize = 16;
inline constexpr int kCapturedFrameCapacity = kRawFrameSize - kCapturedFrameHeaderSize;

// Dots per inch, rounded, of a resolution in pixels per millimetre given as
// the bits of an IEEE 754 double (how libfprint reports it); 0 for zero,
// negative or non-finite values and for resolutions that cannot be
// resampled (outside kMinSourceDpi..kMaxSourceDpi). Pure integer arithmetic.
int32_t DotsPerInchFromPixelsPerMillimetreBits(uint64_t bits);

// Writes a captured image (width x height bytes at dpi, 0 if unreported)
// into raw. An image too large for the buffer is corrected here already
// (resampled and fitted, stored as 280 x 320 at 500 dpi), so that the
// correction gives the same image as for one that fits. Returns false,
// writing nothing, for an image without pixels, one that cannot be
// resampled, or when working memory runs out.
bool StoreCapturedFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t dpi,
                        uint8_t* raw);

// The 280 x 320 image of a stored frame: resampled to 500 dpi, then kept as
// it is at 280 x 320 and otherwise fitted on the finger, with white padding
// along sides shorter than the image. A raw frame whose header does not
// describe a stored image, or working memory running out, gives a white
// image (which extraction rejects).
void CorrectCapturedFrame(const uint8_t* raw, uint8_t* image);

}  // namespace zentrova
