// The matcher core: compares two unscrambled, validated templates and returns
// a score to hold against a threshold.
#pragma once

#include <cstdint>

#include "match/compare/comparison_records.h"
#include "match/compare/score/score_breakdown.h"
#include "match/pairs/pair_table_cache.h"

namespace zentrova {

// The whole working memory of a comparison, for callers that set it aside
// before a run of comparisons (a search worker): the records and the caches.
struct MatchWorkspace {
  ComparisonState state;
  MatchCaches caches;
};

// Scores the 480-byte records first and second (0 when the comparison gives
// up early). The records are only read: the phases work on decoded copies.
// In MatchMode::kCorrespond the threshold is 30 whatever the request says,
// and correspondence receives the matched minutiae and the transform;
// otherwise it is left alone. When try_singular is non-zero on entry,
// singular-point pre-alignment is attempted, and try_singular is set to 0
// when that proves impossible. With request.decision_only the score may be 0
// instead of any other below the threshold. Works in workspace when one is
// given, else on the stack with the calling thread's pair-table caches;
// breakdown, when not null, receives the pass's terms.
int MatchTemplates(const uint8_t* first, const uint8_t* second, MatchCorrespondence& correspondence,
                   const MatchRequest& request, int& try_singular,
                   MatchWorkspace* workspace = nullptr, ScoreBreakdown* breakdown = nullptr);

// sum x 200 / entries when the second table has more than 100 entries, else
// twice the sum.
int NormaliseSum(int sum, int entries);

}  // namespace zentrova
