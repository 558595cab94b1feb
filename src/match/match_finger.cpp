/*
 * Decides whether two templates match by comparing a score with the threshold of the chosen level.
 * MatchFinger unscrambles its inputs into local records and hands them to MatchClearRecords, which
 * also takes records unscrambled beforehand. There, incompatible pattern classes end the
 * comparison early; otherwise one or two matching passes run.
 */
#include "match/match_finger.h"

#include "match/match_templates.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {

void Unscramble(const uint8_t* scrambled, ClearRecord& clear) {
  ApplyKeystream(scrambled, clear.bytes, kTemplateSize);
  clear.valid = ValidateTemplate(clear.bytes) == 1;
}

// Levels outside 0 to 4 fall back to 60, the threshold of level 2.
int LevelThreshold(int level) {
  constexpr int kThresholds[] = {30, 45, 60, 80, 100};
  return level >= 0 && level <= 4 ? kThresholds[level] : 60;
}

// Class 0 goes with everything and class 2 with any class from 2 up: 2 and 4 are compatible, 3 and
// 4 or 1 and 2 are not.
bool ClassesCompatible(int a, int b) {
  if (a == b || a == 0 || b == 0) return true;
  return (a == 2 || b == 2) && a >= 2 && b >= 2;
}

int MatchFinger(const uint8_t* first, const uint8_t* second, int level, int* score) {
  if (score != nullptr) *score = 0;
  ClearRecord a, b;
  if (first == nullptr) return ZENTROVA_INVALID;
  Unscramble(first, a);
  if (!a.valid) return ZENTROVA_INVALID;
  if (second == nullptr) return ZENTROVA_INVALID;
  Unscramble(second, b);
  return MatchClearRecords(a, b, level, score);
}

int MatchClearRecords(const ClearRecord& first, const ClearRecord& second, int level, int* score,
                      MatchWorkspace* workspace) {
  if (score != nullptr) *score = 0;
  if (!first.valid || !second.valid) return ZENTROVA_INVALID;
  const uint8_t* a = first.bytes;
  const uint8_t* b = second.bytes;
  if (!ClassesCompatible(ReadInt16(a, kPatternClassOffset), ReadInt16(b, kPatternClassOffset)))
    return ZENTROVA_REJECTED;
  const int threshold = LevelThreshold(level);
  MatchCorrespondence unused;
  // Without a score to report only the decision counts: a pass may stop as
  // soon as the threshold is out of reach.
  const bool decisionOnly = score == nullptr;
  auto pass = [&](int& trySingular) {
    return workspace != nullptr ? MatchTemplates(a, b, unused, MatchMode::kVerify, trySingular,
                                                 threshold, *workspace)
                                : MatchTemplates(a, b, unused, MatchMode::kVerify, trySingular,
                                                 threshold, decisionOnly);
  };
  // Passed by reference, so a pass can change it; the retry runs only if it is still 1 afterwards.
  int trySingular = 1;
  int result = pass(trySingular);
  // MatchTemplates only reads the records, so the second pass (without
  // pre-alignment) starts from the untouched templates.
  if (result < threshold && trySingular == 1) {
    trySingular = 0;
    result = pass(trySingular);
  }
  // The last pass run supplies the score, even when the first one scored higher.
  if (score != nullptr) *score = result;
  return result >= threshold ? ZENTROVA_OK : ZENTROVA_NO_MATCH;
}

}  // namespace zentrova
