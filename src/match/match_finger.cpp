#include "match/match_finger.h"

#include <array>

#include "match/match_templates.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using Record = std::array<uint8_t, kTemplateSize>;

// Unscrambled private copy of a caller's record, validated.
bool Unscramble(const uint8_t* scrambled, Record& clear) {
  ApplyKeystream(scrambled, clear.data(), kTemplateSize);
  return ValidateTemplate(clear.data()) == 1;
}

}  // namespace

int LevelThreshold(int level) {
  constexpr int kThresholds[] = {30, 45, 60, 80, 100};
  return level >= 0 && level <= 4 ? kThresholds[level] : 60;
}

bool ClassesCompatible(int a, int b) {
  if (a == b || a == 0 || b == 0) return true;
  return (a == 2 || b == 2) && a >= 2 && b >= 2;
}

int MatchFinger(const uint8_t* first, const uint8_t* second, int level, int* score) {
  if (score != nullptr) *score = 0;
  Record a, b;
  if (first == nullptr || !Unscramble(first, a)) return ZENTROVA_INVALID;
  if (second == nullptr || !Unscramble(second, b)) return ZENTROVA_INVALID;
  if (!ClassesCompatible(ReadInt16(a.data(), kPatternClassOffset),
                         ReadInt16(b.data(), kPatternClassOffset)))
    return ZENTROVA_REJECTED;
  const int threshold = LevelThreshold(level);
  MatchCorrespondence unused;
  int trySingular = 1;
  int result =
      MatchTemplates(a.data(), b.data(), unused, MatchMode::kVerify, trySingular, threshold);
  // MatchTemplates only reads the records, so the second pass (without
  // pre-alignment) starts from the untouched templates.
  if (result < threshold && trySingular == 1) {
    trySingular = 0;
    result = MatchTemplates(a.data(), b.data(), unused, MatchMode::kVerify, trySingular, threshold);
  }
  if (score != nullptr) *score = result;
  return result >= threshold ? ZENTROVA_OK : ZENTROVA_NO_MATCH;
}

}  // namespace zentrova
