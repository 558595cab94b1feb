// Exported search order for one-to-many identification.
#include "match/search/get_sorted_index.h"
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL GetSortedIndex(const uint8_t* probe,
                                                             const uint8_t* gallery, int32_t count,
                                                             int32_t* order) {
  // Arguments and result pass through unchanged; nothing is checked here, so null pointers and odd
  // counts reach zentrova::GetSortedIndex as given.
  return zentrova::GetSortedIndex(probe, gallery, count, order);
}
