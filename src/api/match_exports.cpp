// Exported one-to-one comparison.
#include "match/compare/match_finger.h"
#include "zentrova/zentrova.h"

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL MatchFinger(const uint8_t* first,
                                                          const uint8_t* second, int32_t level) {
  return zentrova::MatchFinger(first, second, level, nullptr);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL MatchFingerScore(const uint8_t* first,
                                                               const uint8_t* second, int32_t level,
                                                               int32_t* score) {
  return zentrova::MatchFinger(first, second, level, score);
}
