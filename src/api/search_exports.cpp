// Exported one-to-many search.
#include "match/identify_finger.h"
#include "zentrova/search.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL IdentifyFinger(const uint8_t* probe,
                                                             const uint8_t* gallery, int32_t count,
                                                             int32_t level, int32_t threads,
                                                             int32_t* match_index,
                                                             int32_t* scores) {
  return zentrova::IdentifyFinger(probe, gallery, count, level, threads, match_index, scores);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL FindDuplicates(const uint8_t* gallery, int32_t count,
                                                             int32_t level, int32_t threads,
                                                             ZentrovaDuplicateCallback callback,
                                                             void* user) {
  return zentrova::FindDuplicates(gallery, count, level, threads, callback, user);
}
