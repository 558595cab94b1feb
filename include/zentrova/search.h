/* Zentrova fingerprint recognition library: one-to-many search.
 *
 * These calls go beyond the one-to-one interface of zentrova.h: they give
 * the answers an application would get by looping over MatchFinger itself,
 * on all cores, with the probe's own work done once per call. Each call
 * starts its threads and stops them again before it returns; nothing is kept
 * between calls. Templates are scrambled, 480 bytes each, as in zentrova.h.
 */
#ifndef ZENTROVA_SEARCH_H_
#define ZENTROVA_SEARCH_H_

#include <stdint.h>

#include "zentrova/zentrova.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Identifies probe in gallery (count templates one after another) at a
 * security level 0..4 (any other level behaves as 2), on `threads` threads
 * (0 or less: one per core; at most 256). The answer is the one of
 * GetSortedIndex followed by MatchFinger(probe, entry, level) on the entries
 * in that order until one returns 1, whatever the number of threads:
 *   1     *match_index receives the gallery index (0-based) of that entry;
 *   -101  no entry matches (also for count 0 or less), *match_index = -1;
 *   -1    the probe fails validation, *match_index = -1;
 *   -301  a pointer other than scores is null, or the probe or an entry has
 *         a key or category out of range (as GetSortedIndex);
 *   -201  working memory ran out (*match_index = -1 when it can be written).
 * Entries that fail validation or whose pattern class rules them out never
 * match; they do not stop the search.
 * scores, when not null, receives count values: for every gallery index the
 * score MatchFingerScore(probe, entry, level) gives (0 for an entry it does
 * not compare). Every entry is then compared; with scores null the search
 * stops as soon as the answer is certain. scores is left unwritten unless
 * the result is 1 or -101. The probe and the gallery are only read. */
ZENTROVA_API int32_t ZENTROVA_CALL IdentifyFinger(const uint8_t* probe, const uint8_t* gallery,
                                                  int32_t count, int32_t level, int32_t threads,
                                                  int32_t* match_index, int32_t* scores);

/* Reports to FindDuplicates' callback, which the library calls on one of its
 * threads but never two at a time. A call with first >= 0 reports one pair
 * of gallery indices first < second for which MatchFinger(entry first,
 * entry second, level) returns 1, with the score MatchFingerScore gives; a
 * call with first = second = -1 and score = 0 reports progress only.
 * `done` comparisons of `total` = count * (count - 1) / 2 have been made so
 * far. Return 0 to go on; any other value stops the search. */
typedef int32_t(ZENTROVA_CALL* ZentrovaDuplicateCallback)(void* user, int32_t first, int32_t second,
                                                          int32_t score, int64_t done,
                                                          int64_t total);

/* Compares every pair of the count templates of gallery at a security level,
 * on `threads` threads (0 or less: one per core; at most 256), and reports
 * each pair that matches exactly once through callback (user passed back
 * unchanged). The pairs of one first index come in increasing order of the
 * second; pairs of different first indices come in no fixed order. Progress
 * is reported once the comparisons of each first index are done, the last
 * time with done = total.
 * Returns 1 when every pair was compared (also for count 1 or less, then
 * reporting only the final progress); 0 when the callback stopped the
 * search; -1 when gallery is null (count > 0) or callback is null; -201 when
 * working memory ran out. Entries that fail validation match nothing. */
ZENTROVA_API int32_t ZENTROVA_CALL FindDuplicates(const uint8_t* gallery, int32_t count,
                                                  int32_t level, int32_t threads,
                                                  ZentrovaDuplicateCallback callback, void* user);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_SEARCH_H_ */
