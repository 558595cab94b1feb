/* Zentrova fingerprint recognition library: images of other sizes and
 * resolutions brought to the 280 x 320 frame at 500 dpi that ExtractFeatures
 * takes.
 *
 * A scanner or a file gives an image of its own size, often at another
 * resolution. FitToFrame first resamples it to 500 dpi, when its resolution
 * is given, with an area filter (each output pixel is the mean of the source
 * area it covers, every source pixel weighted by the part of it inside that
 * area, rounded to nearest), then copies a 280 x 320 window of the result:
 *
 *   centre  the centred window: when cropping, (width - 280) / 2 columns
 *           are dropped on the left (an odd difference drops one more on the
 *           right); when padding, (280 - width) / 2 white columns go on the
 *           left and the rest on the right. Rows likewise.
 *   finger  the window centred on the finger: on the centroid of the
 *           16 x 16 blocks whose pixel variance exceeds the mean variance of
 *           all blocks (ridges vary, the background does not), kept inside
 *           the image. A side shorter than the frame is padded as by the
 *           centre rule; an image smaller than one block, or without a block
 *           above the mean, gets the centred window.
 *
 * What lies outside the image is white (255). An image that is 280 x 320 at
 * 500 dpi comes back as it is under either rule. Integer arithmetic only:
 * the frame is the same on every platform.
 */
#ifndef ZENTROVA_FIT_H_
#define ZENTROVA_FIT_H_

#include <stdint.h>

#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The rules (rule argument of FitToFrame, and the rule field of ZentrovaFit). */
enum {
  ZENTROVA_FIT_AUTO = 0,   /* finger, but an image already 280 x 320 is taken as it is */
  ZENTROVA_FIT_CENTRE = 1, /* the centred window */
  ZENTROVA_FIT_FINGER = 2, /* the window centred on the finger */
  ZENTROVA_FIT_AS_IS = 3   /* reported only: the image was 280 x 320 and is the frame */
};

/* Sizes and resolutions accepted. */
#define ZENTROVA_FIT_MAX_SIDE 8192 /* pixels a side, before and after resampling */
#define ZENTROVA_FIT_MIN_DPI 50
#define ZENTROVA_FIT_MAX_DPI 10000
#define ZENTROVA_FIT_DPI 500 /* the resolution of the frame */

/* Result codes of FitToFrame besides 1, -1 and -201: ZENTROVA_FIT_BAD_SIZE,
 * ZENTROVA_FIT_BAD_RESOLUTION and ZENTROVA_FIT_BAD_RULE (zentrova/result.h). */

/* How an image became the frame. */
typedef struct ZentrovaFit {
  int32_t width; /* the image's size at 500 dpi: after resampling, or as given */
  int32_t height;
  int32_t left; /* the frame's top-left corner in that image; negative where */
  int32_t top;  /* the frame reaches past its left or top edge (white there) */
  int32_t rule; /* ZENTROVA_FIT_CENTRE, ZENTROVA_FIT_FINGER or ZENTROVA_FIT_AS_IS */
} ZentrovaFit;

/* Fits the gray image (width x height pixels, row after row, no padding)
 * scanned at dpi_x by dpi_y dots per inch to the 280 x 320 frame by `rule`.
 * dpi_x = dpi_y = 0 takes the image as it is (as scanned at 500 dpi);
 * otherwise both lie in ZENTROVA_FIT_MIN_DPI..ZENTROVA_FIT_MAX_DPI, and each
 * side becomes side * 500 / dpi pixels, rounded to nearest, at least 1.
 * frame receives 280 x 320 pixels ready for ExtractFeatures; fit, when not
 * null, receives how it was made. The image is only read.
 * Returns 1; -1 when image or frame is null; -601, -602 or -603 as above;
 * -201 when working memory runs out. frame and fit are left untouched
 * unless the result is 1. */
ZENTROVA_API int32_t ZENTROVA_CALL FitToFrame(const uint8_t* image, int32_t width, int32_t height,
                                              int32_t dpi_x, int32_t dpi_y, int32_t rule,
                                              uint8_t* frame, ZentrovaFit* fit);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_FIT_H_ */
