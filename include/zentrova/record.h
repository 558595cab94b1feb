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
 * then run over the whole resampled image: ridge flow (over 27 x 27 pixel
 * windows), segmentation (a pixel's direction clear below coherence 180),
 * enhancement, thinning and the minutiae with their filters; ridge endings
 * whose ridge runs only 10 to 19 pixels before it ends or forks again,
 * which templates leave out, are kept.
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
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ExtractRecord's own result codes, ZENTROVA_EXTRACT_BAD_SIZE (-701) and
 * ZENTROVA_EXTRACT_BAD_RESOLUTION (-702), are in result.h with the rest. */

/* Upper bound of a record ExtractRecord writes, in bytes. */
#define ZENTROVA_RECORD_MAX_SIZE 1560

/* Extracts the whole finger of a gray image (described above) into an ISO
 * record in record (capacity bytes) and writes its size to *length.
 * Returns 1 with the record written; 0 when the image holds no usable
 * finger; ZENTROVA_BUFFER_TOO_SMALL with the size needed in *length when
 * capacity is too small (record may then be null, to ask for the size);
 * ZENTROVA_EXTRACT_BAD_SIZE or ZENTROVA_EXTRACT_BAD_RESOLUTION for a
 * size or resolution out of range; -1 when image or length is null, or
 * record is null with a capacity above 0, or capacity is negative; -201
 * when working memory runs out. Nothing is written to record except on
 * success, nor to *length except on success and for a buffer too small.
 * The image is only read. */
ZENTROVA_API int32_t ZENTROVA_CALL ExtractRecord(const uint8_t* image, int32_t width,
                                                 int32_t height, int32_t dpi, uint8_t* record,
                                                 int32_t capacity, int32_t* length);

/* ------------------------------------------------------------------------
 * Comparison and search of records
 *
 * Records compared: ISO/IEC 19794-2:2005 and ANSI INCITS 378-2004 finger
 * minutiae records of one finger view, of any image size (up to 4096 pixels
 * a side at 500 dpi) and any resolution from 98 to 394 pixels per
 * centimetre (250..1000 dpi; positions are scaled to 500 dpi). The two
 * standards are told apart by their headers. ExtractRecord's records,
 * ExportMinutiaRecord's and other systems' records are all taken alike;
 * NBIS xyt text becomes an ISO record with the command line's
 * `import --format xyt`. Of a record with more than 128 minutiae, the 128 of
 * highest quality are compared. Extended data is checked for its lengths
 * and skipped.
 *
 * Malformed records give the codes of result.h: ZENTROVA_RECORD_BAD_MAGIC,
 * _BAD_LENGTH, _TRUNCATED, _FINGER_VIEWS (not exactly one view),
 * _BAD_FIELD (reserved minutia type, position outside the record's image,
 * quality above 100, ANSI angle above 179, image above 4096 pixels at
 * 500 dpi) and _RESOLUTION (outside 98..394 pixels per centimetre).
 *
 * The score. Each minutia's neighbourhood within 72 pixels, turned with the
 * minutia's direction, is coded as bits (8 x 8 cells of 18 pixels times 4
 * bins of the neighbours' direction relative to its own) over the cells
 * that lie in the area its record's minutiae cover (their convex hull,
 * widened by 16 pixels). Every pair of minutiae of the two records whose
 * directions differ by at most 90 degrees (prints are taken upright) is
 * scored by how alike their codes are; the 8 most alike pairs each align
 * the records (rotation and shift), and under each alignment the minutiae
 * pair up one to one within 4 pixels plus a sixteenth of their distance
 * from the aligning pair (the skin stretches) and 17 degrees. The best
 * alignment is laid again, twice, by all its pairs (least squares). Its raw
 * score is the squared support (paired minutiae, each weighted by how alike
 * their neighbourhoods are) over the product of the two counts of minutiae
 * that lie in the other record's area (at least 10 each).
 *
 * The score is symmetric (first with second gives exactly the score of
 * second with first: the pair is always taken in one order of their
 * minutiae) and calibrated: a score s is reached by impostor pairs about
 * as often as FMR = 10^(-s/10), so the thresholds below give false match
 * rates of 1e-2 .. 1e-5. The scale was measured on all 27,840 impostor
 * pairs (pairs of different fingers, across sets) of the developers' three
 * sets of 80 prints (500 dpi: optical, capacitive, synthetic) with records
 * of ExtractRecord: measured down to FMR 1e-3 (28 pairs), a line fitted to
 * the measured rates beyond, so that 40 (1e-4, three pairs) rests on few
 * pairs and 50 (1e-5) is extrapolated. Measured again there: FMR 1.0e-2 at
 * 20, 1.0e-3 at 30, 7e-5 at 40. Genuine pairs score from a few points up to
 * about 220 (median 118); a record with itself 140 to 256; a record
 * without minutiae 0. */

/* Thresholds: a score at or above ZENTROVA_RECORD_SCORE_FMR_1E3 is reached
 * by about one impostor pair in a thousand. */
enum {
  ZENTROVA_RECORD_SCORE_FMR_1E2 = 20,
  ZENTROVA_RECORD_SCORE_FMR_1E3 = 30,
  ZENTROVA_RECORD_SCORE_FMR_1E4 = 40,
  ZENTROVA_RECORD_SCORE_FMR_1E5 = 50
};

/* A record gallery that is full gives ZENTROVA_GALLERY_FULL (result.h). */

/* Compares two records (first_length and second_length bytes). Returns 1
 * with the score (>= 0) in *score; -1 when a pointer is null or a length
 * negative; the code of the first malformed record (above). *score is
 * written only when 1 is returned. Both records are only read. */
ZENTROVA_API int32_t ZENTROVA_CALL CompareRecords(const uint8_t* first, int32_t first_length,
                                                  const uint8_t* second, int32_t second_length,
                                                  int32_t* score);

/* A record gallery: records read and prepared for comparison once, kept in
 * the order they were added (gallery index 0, 1, ...). About 8 KB each. */
typedef struct ZentrovaRecordGallery ZentrovaRecordGallery;

/* A new, empty gallery, or null when memory runs out. */
ZENTROVA_API ZentrovaRecordGallery* ZENTROVA_CALL CreateRecordGallery(void);

/* Frees a gallery; null does nothing. No search may be using it. */
ZENTROVA_API void ZENTROVA_CALL DestroyRecordGallery(ZentrovaRecordGallery* gallery);

/* Adds a record (length bytes) at the end of the gallery. Returns its
 * gallery index (>= 0); -1 for a null pointer or negative length; a
 * malformed record's code (nothing added); -201 when memory runs out;
 * ZENTROVA_GALLERY_FULL. */
ZENTROVA_API int32_t ZENTROVA_CALL AddRecordToGallery(ZentrovaRecordGallery* gallery,
                                                      const uint8_t* record, int32_t length);

/* The number of records in the gallery (0 for null). */
ZENTROVA_API int32_t ZENTROVA_CALL RecordGallerySize(const ZentrovaRecordGallery* gallery);

/* Ranked search on the search object's threads: the probe record (length
 * bytes) against every record of the gallery. The candidates are the
 * records scoring at least min_score (one of the thresholds above, say),
 * best first, equal scores by gallery index; the first min(top, their
 * number) are written to indices and scores (arrays of top entries; scores
 * may be null) and their number to *found. The answer is the same whatever
 * the number of threads. Returns 1 (also when none is found, *found = 0);
 * -1 when search, gallery, indices or found is null or top < 0; the
 * probe's code when it is malformed; ZENTROVA_SEARCH_BUSY from inside a
 * duplicate callback of the same object; -201 when memory runs out. The
 * outputs are written only when 1 is returned. */
ZENTROVA_API int32_t ZENTROVA_CALL IdentifyRecordWith(ZentrovaSearch* search,
                                                      const uint8_t* probe, int32_t probe_length,
                                                      const ZentrovaRecordGallery* gallery,
                                                      int32_t min_score, int32_t top,
                                                      int32_t* indices, int32_t* scores,
                                                      int32_t* found);

/* Deduplication on the search object's threads: every pair of gallery
 * indices first < second whose records score at least min_score is
 * reported once through callback (as FindDuplicatesWith does, the score
 * being CompareRecords'), in increasing order of first and then of second,
 * whatever the number of threads, with progress reports between. The
 * callback is always called on the thread that made the call. Returns 1
 * when every pair was compared; 0 when the callback stopped the search;
 * -1 when search, gallery or callback is null; ZENTROVA_SEARCH_BUSY from
 * inside a callback of the same object; -201 when memory runs out. */
ZENTROVA_API int32_t ZENTROVA_CALL FindRecordDuplicatesWith(ZentrovaSearch* search,
                                                            const ZentrovaRecordGallery* gallery,
                                                            int32_t min_score,
                                                            ZentrovaDuplicateCallback callback,
                                                            void* user);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_RECORD_H_ */
