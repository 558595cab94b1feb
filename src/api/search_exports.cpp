// Exported one-to-many search.
#include "match/search/search.h"
#include "zentrova/search.h"

namespace {

// A ZentrovaSearch pointer is the address of a zentrova::Search under another type. This cast
// undoes the one in CreateSearch, so the two must change together, and only pointers obtained
// there may be passed in.
zentrova::Search* Object(ZentrovaSearch* search) {
  return reinterpret_cast<zentrova::Search*>(search);
}

}  // namespace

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

extern "C" ZENTROVA_API ZentrovaSearch* ZENTROVA_CALL CreateSearch(int32_t threads) {
  // The thread count is given once here, which is why the two With functions take none. The caller
  // owns the object and ends it with DestroySearch.
  return reinterpret_cast<ZentrovaSearch*>(zentrova::NewSearch(threads));
}

extern "C" ZENTROVA_API void ZENTROVA_CALL DestroySearch(ZentrovaSearch* search) {
  // Deleting null does nothing, so a null handle is accepted. Any other handle is dead afterwards
  // and must not be passed to any function again.
  delete Object(search);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL
IdentifyFingerWith(ZentrovaSearch* search, const uint8_t* probe, const uint8_t* gallery,
                   int32_t count, int32_t level, int32_t* match_index, int32_t* scores) {
  if (search == nullptr) {
    // A caller that reads the index without looking at the result then finds -1 rather than a
    // stale value that looks like a match. scores is left as it was.
    if (match_index != nullptr) *match_index = -1;
    return ZENTROVA_INVALID;
  }
  return Object(search)->Identify(probe, gallery, count, level, match_index, scores);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL FindDuplicatesWith(ZentrovaSearch* search,
                                                                 const uint8_t* gallery,
                                                                 int32_t count, int32_t level,
                                                                 ZentrovaDuplicateCallback callback,
                                                                 void* user) {
  // The callback is not called on this path.
  if (search == nullptr) return ZENTROVA_INVALID;
  return Object(search)->FindDuplicates(gallery, count, level, callback, user);
}
