/* Zentrova whole-finger records: minutiae of the whole finger of an image
 * of any size, as ISO/IEC 19794-2:2005 finger minutiae records, beside the
 * 480-byte templates of zentrova.h (which stay as they are).
 *
 * These functions follow the rules of zentrova.h: integer result codes,
 * caller-owned buffers, nothing written on failure, integer arithmetic only
 * (the same record bytes on every platform).
 *
 * Extraction. The image (width x height gray bytes, row after row, dark
 * ridges on a light background, sides 1..2048) scanned at dpi dots per inch
 * (50..10000) is first resampled to 500 dpi, each new pixel the mean of the
 * area it covers (as the command line's --dpi does); the resampled image may
 * not exceed 2048 pixels a side either. The template extraction's stages
 * then run over the whole resampled image: ridge flow, segmentation,
 * enhancement, thinning and the minutiae with their filters.
 *
 * What a record holds:
 *   - record header: "FMR\0", version " 20\0", the record length (4 bytes),
 *     capture equipment 0 (not reported), the size of the 500 dpi image in
 *     pixels, resolution 197 pixels per centimetre in both axes, one view;
 *   - finger view header: finger position 0 (unknown), view 0, impression
 *     type 0 (live-scan plain), the finger quality, the minutia count;
 *   - per minutia (at most 255): type (01 ridge ending, 10 bifurcation),
 *     x and y in pixels of the 500 dpi image (origin top-left, y down),
 *     angle in units of 360/256 degree counter-clockwise from the x axis,
 *     pointing up the ridge of an ending and into the valley of a
 *     bifurcation (as ExportMinutiaRecord writes them), and quality 1..100;
 *   - an empty extended data block (length 0).
 * Minutiae are listed in scan order (top row first, left to right).
 *
 * Minutia quality: the ridge flow around the minutia (100 minus the
 * orientation deviation within 10 pixels, as the template export's quality)
 * counts twice, the ridge clarity (the mean anisotropy of the directional
 * energies within 10 pixels, full at 40 of 63) once; their mean is scaled
 * down linearly within 24 pixels of the background or the image edge.
 * At least 1. With more than 255 minutiae the record keeps those of highest
 * quality. The finger quality is the mean quality of every minutia found.
 *
 * An image holds no usable finger, and ExtractRecord returns 0, when after
 * segmentation less than 120 x 120 pixels (at 500 dpi) are print, when
 * fewer than 6 minutiae are found, or when the finger quality is below 10;
 * also when a resampled side is shorter than 64 pixels.
 */
#ifndef ZENTROVA_RECORD_H_
#define ZENTROVA_RECORD_H_

#include <stdint.h>

#include "zentrova/interop.h"
#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the record functions, beside those of zentrova.h and
 * ZENTROVA_BUFFER_TOO_SMALL of interop.h. */
enum {
  ZENTROVA_RECORD_IMAGE_SIZE = -701,      /* a side outside 1..2048, before or after resampling */
  ZENTROVA_RECORD_IMAGE_RESOLUTION = -702 /* dpi outside 50..10000 */
};

/* Upper bound of a record ExtractRecord writes, in bytes. */
#define ZENTROVA_RECORD_MAX_SIZE 1560

/* Extracts the whole finger of a gray image (described above) into an ISO
 * record in record (capacity bytes) and writes its size to *length.
 * Returns 1 with the record written; 0 when the image holds no usable
 * finger; ZENTROVA_BUFFER_TOO_SMALL with the size needed in *length when
 * capacity is too small (record may then be null, to ask for the size);
 * ZENTROVA_RECORD_IMAGE_SIZE or ZENTROVA_RECORD_IMAGE_RESOLUTION for a
 * size or resolution out of range; -1 when image or length is null, or
 * record is null with a capacity above 0, or capacity is negative; -201
 * when working memory runs out. Nothing is written to record except on
 * success, nor to *length except on success and for a buffer too small.
 * The image is only read. */
ZENTROVA_API int32_t ZENTROVA_CALL ExtractRecord(const uint8_t* image, int32_t width,
                                                 int32_t height, int32_t dpi, uint8_t* record,
                                                 int32_t capacity, int32_t* length);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_RECORD_H_ */
