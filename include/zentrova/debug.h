/* Zentrova: an optional look inside the extraction.
 *
 * ExtractFeaturesObserved runs the same extraction as ExtractFeatures and
 * hands every working image to an observer after each stage, under a stable
 * stage name ("normalized", "orientation", "ridge-map", "skeleton", ...).
 * The pixels are valid only during the callback; the observer must not keep
 * the pointer. Without an observer the extraction costs nothing extra.
 */
#ifndef ZENTROVA_DEBUG_H_
#define ZENTROVA_DEBUG_H_

#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void(ZENTROVA_CALL* ZentrovaStageObserver)(const char* stage, int32_t width, int32_t height,
                                                   const uint8_t* pixels, void* user);

/* As ExtractFeatures, calling observer (when not null) with user after each
 * stage. */
ZENTROVA_API int32_t ZENTROVA_CALL ExtractFeaturesObserved(uint8_t* image, int32_t width,
                                                           int32_t height, uint8_t* feature,
                                                           ZentrovaStageObserver observer,
                                                           void* user);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_DEBUG_H_ */
