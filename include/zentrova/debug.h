/* Zentrova: an optional look inside the extraction and the comparison.
 *
 * ExtractFeaturesObserved runs the same extraction as ExtractFeatures and
 * hands every working image to an observer after each stage, under a stable
 * stage name ("normalized", "orientation", "ridge-map", "skeleton", ...).
 * The pixels are valid only during the callback; the observer must not keep
 * the pointer. Without an observer the extraction costs nothing extra.
 *
 * MatchFingerExplained runs the same comparison as MatchFingerScore and
 * reports the named terms its score is made of.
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

/* Where a comparison pass ended (ZentrovaScoreTerms.stop). */
#define ZENTROVA_MATCH_STOP_SCORED 0        /* the final score ran to its end */
#define ZENTROVA_MATCH_STOP_NO_PAIRS 1      /* the second template lists no minutia pair */
#define ZENTROVA_MATCH_STOP_NO_ALIGNMENT 2  /* the singular points put the prints apart */
#define ZENTROVA_MATCH_STOP_WINDOW_SUM 3    /* the similar pairs' sum is below the threshold */
#define ZENTROVA_MATCH_STOP_ROTATION_SUM 4  /* the rotation-consistent sum is below it */
#define ZENTROVA_MATCH_STOP_NO_POSITIONS 5  /* no pair passed the position check */
#define ZENTROVA_MATCH_STOP_LEADER_SUM 6    /* the group leaders' sum is below the threshold */
#define ZENTROVA_MATCH_STOP_DECIDED 7       /* (decision-only comparisons) out of reach */
#define ZENTROVA_MATCH_STOP_FEW_CONFIRMED 8 /* few minutiae and too few confirmed pairs */
#define ZENTROVA_MATCH_STOP_CONFIRMED 9     /* enough confirmed pairs: the score as it stood */
#define ZENTROVA_MATCH_STOP_VERIFIED 10     /* the verification left it below the threshold */

/* The terms of the comparison pass whose score MatchFingerScore reports;
 * terms a pass did not reach are 0. The final score's steps follow each
 * other: normalised, direction_agreed, base, leader_shared, then (unless
 * confirmed is above 10) doubled by a sharp shift peak and, when verified
 * is 1, verification + singular_proximity capped by base. */
typedef struct ZentrovaScoreTerms {
  int32_t score;        /* as MatchFingerScore reports it; may be negative */
  int32_t threshold;    /* of the level */
  int32_t pass;         /* 1: with singular-point pre-alignment tried, 2: without, 0: none ran */
  int32_t stop;         /* ZENTROVA_MATCH_STOP_... */
  int32_t prealigned;   /* 1 when the singular points aligned the prints */
  int32_t second_pairs; /* minutia pairs listed for the second template */
  int32_t window_sum;   /* similar pairs' best similarities, normalised */
  int32_t rotation_sum; /* the same for the pairs agreeing with the rotation */
  int32_t rotation_degrees; /* the first template turned onto the second */
  int32_t shift_x;          /* then moved by */
  int32_t shift_y;
  int32_t kept_after_crop;  /* candidate pairs inside the common area */
  int32_t leaders;          /* groups of corresponding pairs */
  int32_t leader_sum;       /* their best similarities */
  int32_t normalised;       /* leader_sum per listed pair, or doubled when weak */
  int32_t doubled;          /* 1 when it was doubled */
  int32_t direction_agreed; /* after the ridge-direction agreement */
  int32_t base;             /* after the pair count and the ridge densities */
  int32_t leader_shared;    /* after the leaders' share of the candidates */
  int32_t confirmed;        /* minutia neighbourhoods confirmed */
  int32_t corresponding;    /* minutia pairs the neighbourhoods kept */
  int32_t sharpness_x;      /* of the shift votes' peak */
  int32_t sharpness_y;
  int32_t sharp_peak;   /* 1 when the sharp peak doubled the score */
  int32_t verified;     /* 1 when the candidate went through verification */
  int32_t verification; /* the verified score */
  int32_t
      singular_proximity; /* -20..0: a singular point without a partner inside the other print */
} ZentrovaScoreTerms;

/* As MatchFingerScore, writing the score's terms to terms (zeroed first).
 * Returns what MatchFingerScore returns; ZENTROVA_INVALID when terms is
 * null. */
ZENTROVA_API int32_t ZENTROVA_CALL MatchFingerExplained(const uint8_t* first, const uint8_t* second,
                                                        int32_t level, ZentrovaScoreTerms* terms);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_DEBUG_H_ */
