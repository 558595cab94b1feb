/*
 * Decides whether two template records match at a given level. MatchFinger unscrambles and
 * validates both records, then hands the clear copies to MatchClearRecords, which callers with
 * prepared records can use directly. That method checks the pattern classes, then runs
 * MatchTemplates once or twice against the level's threshold.
 */
#include "match/compare/match_finger.h"

#include "match/compare/match_templates.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {

void Unscramble(const uint8_t* scrambled, ClearRecord& clear) {
  ApplyKeystream(scrambled, clear.bytes, kTemplateSize);
  clear.valid = ValidateTemplate(clear.bytes) == 1;
}

int LevelThreshold(int level) {
  constexpr int kThresholds[] = {30, 45, 60, 80, 100};
  // The range test comes before the indexing: level 3 gives 80, while -1 and 7 both give 60.
  return level >= 0 && level <= 4 ? kThresholds[level] : 60;
}

bool ClassesCompatible(int a, int b) {
  if (a == b || a == 0 || b == 0) return true;
  // Class 2 pairs with any class above it, but 3 with 4 is refused, and 1 goes only with itself or
  // 0.
  return (a == 2 || b == 2) && a >= 2 && b >= 2;
}

int MatchFinger(const uint8_t* first, const uint8_t* second, int level, int* score,
                ScoreBreakdown* breakdown) {
  if (score != nullptr) *score = 0;
  ClearRecord a, b;
  if (first == nullptr) return ZENTROVA_INVALID;
  Unscramble(first, a);
  if (!a.valid) return ZENTROVA_INVALID;
  if (second == nullptr) return ZENTROVA_INVALID;
  Unscramble(second, b);
  // Without a score to report only the decision counts: a pass may stop as
  // soon as the threshold is out of reach.
  return MatchClearRecords(a, b, level, score, score == nullptr, nullptr, breakdown);
}

int MatchClearRecords(const ClearRecord& first, const ClearRecord& second, int level, int* score,
                      bool decision_only, MatchWorkspace* workspace, ScoreBreakdown* breakdown) {
  // Cleared first so that the early returns below report 0 rather than the caller's old value.
  if (score != nullptr) *score = 0;
  if (!first.valid || !second.valid) return ZENTROVA_INVALID;
  const uint8_t* a = first.bytes;
  const uint8_t* b = second.bytes;
  if (!ClassesCompatible(ReadInt16(a, kPatternClassOffset), ReadInt16(b, kPatternClassOffset)))
    return ZENTROVA_REJECTED;
  const MatchRequest request{MatchMode::kVerify, LevelThreshold(level), decision_only};
  MatchCorrespondence unused;
  int try_singular = 1;
  int result = MatchTemplates(a, b, unused, request, try_singular, workspace, breakdown);
  if (breakdown != nullptr) breakdown->pass = 1;
  // MatchTemplates only reads the records, so the second pass (without
  // pre-alignment) starts from the untouched templates.
  if (result < request.threshold && try_singular == 1) {
    // Reached when the first pass stayed below the threshold and try_singular is still 1 after it.
    // This pass replaces the first result, even with a lower score.
    try_singular = 0;
    result = MatchTemplates(a, b, unused, request, try_singular, workspace, breakdown);
    if (breakdown != nullptr) breakdown->pass = 2;
  }
  if (score != nullptr) *score = result;
  return result >= request.threshold ? ZENTROVA_OK : ZENTROVA_NO_MATCH;
}

}  // namespace zentrova
