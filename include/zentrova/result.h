/* Zentrova: the result codes of every public call, in one enumeration.
 *
 * Each area of the interface has a range of its own, so that one number
 * never carries two meanings:
 *      1 .. -2    the one-to-one interface of zentrova.h
 *   -101          comparison below the level's threshold
 *   -201          working memory
 *   -301          search order (GetSortedIndex) and gallery contents
 *   -4xx          search objects (search.h)
 *   -5xx          exchange records (interop.h)
 *   -6xx          image fitting and image input
 *   -7xx          whole-finger records
 *   -8xx          galleries and the rest
 * Codes are never reused for another meaning. Scores are not result codes:
 * MatchFingerScore and the search's score lists hold the comparison's score,
 * which goes below 0 when the comparison found the two prints unlike
 * (-94 has been seen) and is 0 when no comparison ran.
 */
#ifndef ZENTROVA_RESULT_H_
#define ZENTROVA_RESULT_H_

#include <stdint.h>

#include "zentrova/export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ZENTROVA_OK = 1,            /* success; templates match */
  ZENTROVA_REJECTED = 0,      /* poor image or no minutia; pattern classes incompatible;
                                 FindDuplicates stopped by its callback */
  ZENTROVA_INVALID = -1,      /* invalid template or argument (a null pointer, a null
                                 search object); merge refused; empty display rectangle;
                                 bad image size */
  ZENTROVA_DEVICE_ERROR = -2, /* scanner could not be opened or capture failed */
  ZENTROVA_NO_MATCH = -101,   /* compared, score below the level's threshold */
  ZENTROVA_NO_MEMORY = -201,  /* working memory exhausted */
  ZENTROVA_BAD_GALLERY = -301, /* probe or gallery template with key or category out of range;
                                  a null pointer given to GetSortedIndex or IdentifyFinger */

  /* Search objects (search.h). */
  ZENTROVA_SEARCH_BUSY = -401, /* called from inside a callback of the same search object */

  /* Exchange records (interop.h). */
  ZENTROVA_RECORD_BAD_MAGIC = -501,    /* not "FMR\0" with version " 20\0" */
  ZENTROVA_RECORD_BAD_LENGTH = -502,   /* the record length field disagrees with the bytes given,
                                          or data is left after the finger view */
  ZENTROVA_RECORD_TRUNCATED = -503,    /* a count or length runs past the data */
  ZENTROVA_RECORD_FINGER_VIEWS = -504, /* not exactly one finger view */
  ZENTROVA_RECORD_BAD_FIELD = -505,    /* reserved minutia type, position outside the record's
                                          image, angle or quality out of range */
  ZENTROVA_RECORD_RESOLUTION = -506,   /* resolution other than 197 pixels per centimetre */
  ZENTROVA_BUFFER_TOO_SMALL = -507,    /* output buffer shorter than the record */
  ZENTROVA_UNKNOWN_FORMAT = -508,      /* format not known, or not importable */

  /* Fitting an image to the frame (fit.h). */
  ZENTROVA_FIT_BAD_SIZE = -601,       /* width or height below 1 or above ZENTROVA_FIT_MAX_SIDE */
  ZENTROVA_FIT_BAD_RESOLUTION = -602, /* a resolution outside ZENTROVA_FIT_MIN_DPI..MAX_DPI, only
                                         one of the two given, or a resampled side above
                                         ZENTROVA_FIT_MAX_SIDE */
  ZENTROVA_FIT_BAD_RULE = -603,       /* rule is none of AUTO, CENTRE, FINGER */

  /* Whole-finger records (record.h). */
  ZENTROVA_EXTRACT_BAD_SIZE = -701,       /* ExtractRecord: a side below 1 or above 2048, before or
                                             after resampling to 500 dpi */
  ZENTROVA_EXTRACT_BAD_RESOLUTION = -702, /* ExtractRecord: dpi outside 50..10000 */
  ZENTROVA_GALLERY_FULL = -711            /* a record gallery holds at most 2^24 records */
};

/* A short English text for a result code ("no match", "out of memory",
 * ...), one distinct text per code of the enumeration above and
 * "unknown result" for any other number. The text is static: the caller
 * neither frees nor changes it. Cannot fail. */
ZENTROVA_API const char* ZENTROVA_CALL ZentrovaResultName(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_RESULT_H_ */
