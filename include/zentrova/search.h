/* Zentrova fingerprint recognition library: one-to-many search.
 *
 * These calls go beyond the one-to-one interface of zentrova.h: they give
 * the answers an application would get by looping over MatchFinger itself,
 * on all cores, with the probe's own work done once per call. IdentifyFinger
 * and FindDuplicates start their threads and stop them again before they
 * return; nothing is kept between calls. An application that searches often
 * creates a search object instead (CreateSearch), which keeps its threads
 * and their working memory from one call to the next until DestroySearch.
 * Templates are scrambled, 480 bytes each, as in zentrova.h.
 */
#ifndef ZENTROVA_SEARCH_H_
#define ZENTROVA_SEARCH_H_

#include <stdint.h>

#include "zentrova/result.h"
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
 * not compare; negative for an entry compared and found unlike). Every
 * entry is then compared; with scores null the search stops as soon as the
 * answer is certain. scores is left unwritten unless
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

/* A search object: worker threads and their working memory kept between
 * calls, so that a call costs a wake-up instead of starting threads (on a
 * busy machine starting a dozen threads can take as long as a search of a
 * few thousand templates). No state is shared between objects, and an
 * object's answers are those of IdentifyFinger and FindDuplicates.
 * Calls on one object run one at a time: a call made while another runs
 * waits for it to finish; a call from inside a FindDuplicatesWith callback
 * on the same object returns ZENTROVA_SEARCH_BUSY (-401, result.h) at once
 * (it would wait for itself). A null object gives ZENTROVA_INVALID (-1)
 * from every call that takes one (DestroySearch does nothing). Different objects may be used at the same time. */
typedef struct ZentrovaSearch ZentrovaSearch;

/* Creates a search object for `threads` threads (0 or less: one per core;
 * at most 256), counting the thread that makes each call. Threads are
 * started when a call first needs them (a small gallery wakes only as many
 * as it has entries); when the system refuses some, the ones running share
 * the work. Returns null when working memory runs out (about 130 KB per
 * thread is set aside at once). A child process made by fork() has none of
 * its parent's threads: it creates objects of its own and must not use, nor
 * destroy, one it inherited. */
ZENTROVA_API ZentrovaSearch* ZENTROVA_CALL CreateSearch(int32_t threads);

/* Stops the object's threads and frees it; null does nothing. No call on the
 * object may be running or waiting, and none may follow. */
ZENTROVA_API void ZENTROVA_CALL DestroySearch(ZentrovaSearch* search);

/* IdentifyFinger on the object's threads: the same arguments, codes and
 * answers, -1 for a null search (*match_index = -1 when it can be written),
 * and ZENTROVA_SEARCH_BUSY as above.
 * The object keeps the memory of the largest search order it has needed. */
ZENTROVA_API int32_t ZENTROVA_CALL IdentifyFingerWith(ZentrovaSearch* search, const uint8_t* probe,
                                                      const uint8_t* gallery, int32_t count,
                                                      int32_t level, int32_t* match_index,
                                                      int32_t* scores);

/* FindDuplicates on the object's threads: the same arguments, codes and
 * reports, -1 for a null search, and ZENTROVA_SEARCH_BUSY as above. */
ZENTROVA_API int32_t ZENTROVA_CALL FindDuplicatesWith(ZentrovaSearch* search,
                                                      const uint8_t* gallery, int32_t count,
                                                      int32_t level,
                                                      ZentrovaDuplicateCallback callback,
                                                      void* user);

#ifdef __cplusplus
}
#endif

#endif /* ZENTROVA_SEARCH_H_ */
