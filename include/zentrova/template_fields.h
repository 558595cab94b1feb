/* Zentrova: what a template holds, for applications that show or sort
 * templates, and the score thresholds of the security levels.
 *
 * The 480-byte layout is the library's own; applications read it through
 * GetTemplateFields instead of restating offsets.
 */
#ifndef ZENTROVA_TEMPLATE_FIELDS_H_
#define ZENTROVA_TEMPLATE_FIELDS_H_

#include <stdint.h>

#include "zentrova/result.h"
#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZENTROVA_MAX_MINUTIAE 57
#define ZENTROVA_MAX_SINGULAR_POINTS 2

typedef struct ZentrovaSingularPoint {
  int32_t x;
  int32_t y;
  int32_t direction; /* degrees counter-clockwise on screen; -1 for a point without one */
} ZentrovaSingularPoint;

typedef struct ZentrovaMinutia {
  int32_t x; /* pixels from the left of the 280 x 320 image */
  int32_t y; /* pixels from the top */
  int32_t direction;  /* whole degrees 0..359, counter-clockwise on screen */
  int32_t kind;       /* 0 ridge ending, 1 bifurcation */
  int32_t deviation;  /* orientation deviation around it, 0..255 (0 = uniform) */
  int32_t anisotropy; /* 0..63 */
} ZentrovaMinutia;

typedef struct ZentrovaTemplateFields {
  int32_t pattern_class;  /* 0 undecided, 1..4 */
  int32_t ridge_density;  /* central ridge density 0..255 (GetSortedIndex's key) */
  int32_t ridge_spacing;
  int32_t singular_count; /* 0..2, also GetSortedIndex's category */
  ZentrovaSingularPoint singular_points[ZENTROVA_MAX_SINGULAR_POINTS];
  int32_t minutia_count;  /* 0..57 */
  ZentrovaMinutia minutiae[ZENTROVA_MAX_MINUTIAE];
} ZentrovaTemplateFields;

/* Reads the scrambled template feature (480 bytes, only read) into *fields:
 * the header, the singular points and the minutiae in template order, the
 * counts kept within 0..2 and 0..57 and the entries past them zero. Returns
 * 1 when the template passes validation; -1 when it does not (*fields is
 * written all the same, so that a damaged template can be looked at) and,
 * touching nothing, when a pointer is null. */
ZENTROVA_API int32_t ZENTROVA_CALL GetTemplateFields(const uint8_t* feature,
                                                     ZentrovaTemplateFields* fields);

/* The score a comparison must reach to match at a security level 0..4:
 * 30, 45, 60, 80, 100; any other level behaves as 2 (60). Cannot fail. */
ZENTROVA_API int32_t ZENTROVA_CALL GetLevelThreshold(int32_t level);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_TEMPLATE_FIELDS_H_ */
