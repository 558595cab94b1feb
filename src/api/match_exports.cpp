// Exported one-to-one comparison.
#include "match/compare/match_finger.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

// Offers one internal comparison at three levels of detail: the result alone, the result with its
// score, and the result with the terms behind the score. The first two pass their arguments
// straight on. The third gathers the score and a ScoreBreakdown in locals and flattens them into
// the public structure. All three return the matcher's result code unchanged.
extern "C" ZENTROVA_API int32_t ZENTROVA_CALL MatchFinger(const uint8_t* first,
                                                          const uint8_t* second, int32_t level) {
  return zentrova::MatchFinger(first, second, level, nullptr);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL MatchFingerScore(const uint8_t* first,
                                                               const uint8_t* second, int32_t level,
                                                               int32_t* score) {
  return zentrova::MatchFinger(first, second, level, score);
}

// The public stop codes are the matcher's own.
static_assert(static_cast<int>(zentrova::MatchStop::kNoPairs) == ZENTROVA_MATCH_STOP_NO_PAIRS);
static_assert(static_cast<int>(zentrova::MatchStop::kNoPositions) ==
              ZENTROVA_MATCH_STOP_NO_POSITIONS);
static_assert(static_cast<int>(zentrova::MatchStop::kVerified) == ZENTROVA_MATCH_STOP_VERIFIED);

// The stop code is converted by a plain cast, which is why the assertions above must hold. The
// initialiser list is positional: a field added to or moved in ZentrovaScoreTerms needs the same
// change here, or values land in the wrong fields without an error.
extern "C" ZENTROVA_API int32_t ZENTROVA_CALL MatchFingerExplained(const uint8_t* first,
                                                                   const uint8_t* second,
                                                                   int32_t level,
                                                                   ZentrovaScoreTerms* terms) {
  if (terms == nullptr) return ZENTROVA_INVALID;
  *terms = ZentrovaScoreTerms{};
  int32_t score = 0;
  zentrova::ScoreBreakdown b;
  // The result is not tested before the terms are copied, so they are filled for a mismatch or a
  // refused template too.
  const int32_t result = zentrova::MatchFinger(first, second, level, &score, &b);
  const zentrova::ScoreTerms& f = b.final;
  *terms = {score,
            b.threshold,
            b.pass,
            static_cast<int32_t>(f.stop),
            b.prealigned,
            b.second_pairs,
            b.window_sum,
            b.rotation_sum,
            b.rotation_degrees,
            b.shift_x,
            b.shift_y,
            b.kept_after_crop,
            b.leaders,
            f.leader_sum,
            f.normalised,
            f.doubled,
            f.direction_agreed,
            f.base,
            f.leader_shared,
            f.confirmed,
            f.corresponding,
            f.sharpness_x,
            f.sharpness_y,
            f.sharp_peak,
            f.verified,
            f.verification,
            f.singular_proximity};
  return result;
}
