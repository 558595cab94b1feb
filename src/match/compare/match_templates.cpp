#include "match/compare/match_templates.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "match/compare/alignment.h"
#include "match/compare/grouping.h"
#include "match/compare/overlap.h"
#include "match/compare/prealignment.h"
#include "match/compare/prepare_tables.h"
#include "match/compare/remap_pair_tables.h"
#include "match/compare/score/final_score.h"
#include "match/compare/search_pair_window.h"

namespace zentrova {
namespace {

constexpr int kCorrespondenceThreshold = 30;

int Stop(ScoreBreakdown& b, MatchStop stop) {
  b.final.stop = stop;
  return 0;
}

// The comparison in s, which holds default-initialised records; b receives
// the pass's terms.
int Compare(ComparisonState& s, MatchCaches& caches, const uint8_t* first, const uint8_t* second,
            MatchCorrespondence& correspondence, const MatchRequest& asked, int& try_singular,
            ScoreBreakdown& b) {
  MatchRequest request = asked;
  if (request.mode == MatchMode::kCorrespond) request.threshold = kCorrespondenceThreshold;
  b.threshold = request.threshold;
  WorkingTemplates& w = s.templates;
  PairTables& t = s.tables;
  DecodeTemplate(first, w.first);
  DecodeTemplate(second, w.second);

  // Tables: the second template's from the cache when it still holds it.
  PairTableCache& cache = caches.second;
  if (!RefreshPairTableCache(cache, w.second)) return Stop(b, MatchStop::kNoPairs);
  t.longest_pair_bound = cache.longest_pair_bound;
  std::copy_n(cache.second_directions.begin(), w.second.minutia_count, w.second_directions.begin());
  MinutiaRemap remap;
  if (try_singular != 0) {
    // Directions are still in degrees here.
    const int aligned = AlignBySingularPoints(w.first, w.second, w.second_directions, &remap);
    if (aligned < 0) return Stop(b, MatchStop::kNoAlignment);
    if (aligned == 0) try_singular = 0;
    w.prealigned = aligned == 1;
  }
  b.prealigned = w.prealigned;
  PrepareTables(request.mode, caches, w.prealigned ? &remap : nullptr, w, t);
  b.second_pairs = t.second.count;

  // Window search.
  WindowCandidates& window = s.window;
  SearchPairWindow(w, t, window);
  b.window_sum = NormaliseSum(window.sum, t.second.count);
  if (b.window_sum < request.threshold) return Stop(b, MatchStop::kWindowSum);

  // Alignment. The rotation's sum decides first: most comparisons end
  // there, before the first template is turned and the candidates vote for
  // the shift.
  Alignment& alignment = s.alignment;
  KeptCandidates& kept = s.kept;
  alignment.rotation = RotationOfVotes(window.rotation_histogram);
  b.rotation_sum =
      NormaliseSum(RotationConsistentSum(t, window, alignment.rotation), t.second.count);
  if (b.rotation_sum < request.threshold) return Stop(b, MatchStop::kRotationSum);
  alignment.rotation_degrees = TurnFirstTemplate(w.cx, w.cy, alignment.rotation, t.first, w.first);
  KeepRotationConsistent(w, t, window, kept, alignment);
  alignment.shift_x = ShiftPeak(alignment.shift_histogram_x);
  alignment.shift_y = ShiftPeak(alignment.shift_histogram_y);
  MoveFirstTemplate(alignment, w);
  b.rotation_degrees = alignment.rotation_degrees;
  b.shift_x = alignment.shift_x;
  b.shift_y = alignment.shift_y;

  // Overlap.
  const bool crop = request.mode == MatchMode::kVerify && try_singular == 0;
  const bool overlapping = KeepOverlapping(crop, w, t, window, kept, alignment);
  b.kept_after_crop = kept.after_crop;
  if (!overlapping) return Stop(b, MatchStop::kNoPositions);

  // Groups.
  CandidateGroups& groups = s.groups;
  GroupCandidates(window, kept, groups);
  b.leaders = groups.leaders;
  if (request.mode == MatchMode::kCorrespond)
    FillCorrespondence(w, t, window, kept, alignment, correspondence);

  // Score.
  ScoreInputs& in = s.score_inputs;
  in.first_copy = w.first;
  in.second_copy = w.second;
  in.second_pairs = t.second.count;
  in.leader_sum = groups.leader_sum;
  in.leaders = groups.leaders;
  in.kept_after_crop = kept.after_crop;
  MarkUnmatchedMinutiae(t, groups, w);
  b.final = FinalScore(request, in, alignment, w);
  return b.final.score;
}

}  // namespace

int NormaliseSum(int sum, int entries) {
  if (entries > 100) return static_cast<int>(int64_t{sum} * 200 / entries);
  return 2 * sum;
}

int MatchTemplates(const uint8_t* first, const uint8_t* second, MatchCorrespondence& correspondence,
                   const MatchRequest& request, int& try_singular, MatchWorkspace* workspace,
                   ScoreBreakdown* breakdown) {
  ScoreBreakdown local;
  if (breakdown != nullptr) *breakdown = ScoreBreakdown{};
  ScoreBreakdown& b = breakdown != nullptr ? *breakdown : local;
  if (workspace == nullptr) {
    ComparisonState s;
    return Compare(s, ThreadMatchCaches(), first, second, correspondence, request, try_singular, b);
  }
  // The records as fresh ones on the stack start: default-initialised, so
  // the tables and lists that are only read below their counts stay as they
  // are rather than being cleared on every pass.
  std::destroy_at(&workspace->state);
  ::new (static_cast<void*>(&workspace->state)) ComparisonState;
  return Compare(workspace->state, workspace->caches, first, second, correspondence, request,
                 try_singular, b);
}

}  // namespace zentrova
