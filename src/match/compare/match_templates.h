// The matcher core: compares two unscrambled, validated templates and returns
// a score to hold against a threshold.
#pragma once

#include <cstdint>

#include "match/common/match_state.h"
#include "match/pairs/pair_table_cache.h"

namespace zentrova {

// Scores the 480-byte records first and second (0 when the comparison gives
// up early). The records are only read: the stages work on decoded copies.
// In MatchMode::kCorrespond the threshold is 30 whatever is passed, and
// correspondence receives the matched minutiae and the transform; otherwise
// it is left alone. When trySingular is non-zero on entry, singular-point
// pre-alignment is attempted, and trySingular is set to 0 when that proves
// impossible. Uses the calling thread's pair-table caches. With
// decisionOnly the score may be 0 instead of any other below the threshold
// (see MatchWorkspace).
int MatchTemplates(const uint8_t* first, const uint8_t* second, MatchCorrespondence& correspondence,
                   MatchMode mode, int& trySingular, int threshold, bool decisionOnly = false);

// The whole working memory of a comparison, for callers that set it aside
// before a run of comparisons (a search worker): the state and the caches.
struct MatchWorkspace {
  MatchState state;
  MatchCaches caches;
  // Only the decision is wanted (score >= threshold or not): a pass may stop
  // with 0 as soon as a bound shows the threshold out of reach.
  bool decisionOnly = false;
};

// As above, working in workspace instead of the stack and the thread's caches.
int MatchTemplates(const uint8_t* first, const uint8_t* second, MatchCorrespondence& correspondence,
                   MatchMode mode, int& trySingular, int threshold, MatchWorkspace& workspace);

// sum x 200 / entries when the second table has more than 100 entries, else
// twice the sum.
int NormaliseSum(int sum, int entries);

}  // namespace zentrova
