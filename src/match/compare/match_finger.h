// One-to-one comparison of two scrambled templates at a security level.
#pragma once

#include <cstdint>

#include "match/compare/match_templates.h"
#include "template/feature_template.h"

namespace zentrova {

// Score threshold of a security level: 30, 45, 60, 80, 100 for levels 0..4,
// 60 for any other value.
int LevelThreshold(int level);

// Whether two pattern classes (0 = unknown) may come from one finger.
bool ClassesCompatible(int a, int b);

// Compares the scrambled 480-byte records first and second, which are only
// read (the comparison unscrambles private copies). Returns 1 (match), -101
// (compared, below the level's threshold), 0 (incompatible pattern classes)
// or -1 (a record fails validation, first checked first). score, when not
// null, receives the score of the last pass, 0 when none ran; without it the
// comparison may stop as soon as the decision is certain. breakdown, when not
// null, receives the terms of the pass whose score is reported.
int MatchFinger(const uint8_t* first, const uint8_t* second, int level, int* score,
                ScoreBreakdown* breakdown = nullptr);

// A record unscrambled into a private copy, and whether it passed validation.
struct ClearRecord {
  uint8_t bytes[kTemplateSize];
  bool valid = false;
};
void Unscramble(const uint8_t* scrambled, ClearRecord& clear);

// MatchFinger on records already unscrambled and validated, for a search
// that does that once per template; in workspace when one is given (else on
// the stack with the thread's caches). With decision_only a score below the
// level's threshold may come back as 0 (only the decision is wanted).
// breakdown, when not null, receives the terms of the pass whose score is
// reported.
int MatchClearRecords(const ClearRecord& first, const ClearRecord& second, int level, int* score,
                      bool decision_only, MatchWorkspace* workspace = nullptr,
                      ScoreBreakdown* breakdown = nullptr);

}  // namespace zentrova
