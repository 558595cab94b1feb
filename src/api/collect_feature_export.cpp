// Exported enrolment merge.
#include "match/merge/collect_feature.h"
#include "zentrova/zentrova.h"

// Forwards the exported C call unchanged to the merge in namespace zentrova; the qualified name
// keeps this function from calling itself.
extern "C" ZENTROVA_API int32_t ZENTROVA_CALL CollectFeature(const uint8_t* first,
                                                             const uint8_t* second,
                                                             const uint8_t* third,
                                                             uint8_t* merged) {
  return zentrova::CollectFeature(first, second, third, merged);
}
