// What one template comparison works on, as records that one phase writes
// and the next reads: the request, the working templates and pair tables
// (tables phase), the window candidates (window search), the alignment and
// the kept list (rotation, shift, overlap), the groups (grouping) and the
// score's inputs. All of fixed size, on the stack of
// MatchTemplates or in a workspace a search sets aside before its run
// (match_templates.h): no allocation per comparison. Only the pair-table
// caches (pairs/pair_table_cache.h) outlive a call.
#pragma once

#include <array>
#include <cstdint>

#include "match/common/match_template.h"
#include "match/pairs/pair_table.h"

namespace zentrova {

// What the caller asks of a comparison, given once.
struct MatchRequest {
  MatchMode mode = MatchMode::kVerify;
  int threshold = 0;
  // Only the decision is wanted (score >= threshold or not): a pass may stop
  // with 0 as soon as a bound shows the threshold out of reach.
  bool decision_only = false;
};

// A second-table entry t matched with a first-table entry s, with similarity
// z (0..14). The overlap crop marks a dropped candidate with t or s = -1.
// Lists of candidates are left uninitialised, like the pair tables: they are
// only read below their counts.
struct PairCandidate {
  int16_t t;
  int16_t s;
  int16_t z;
};

inline constexpr int kMaxCandidates = 1500;
inline constexpr int kMaxKept = 750;
inline constexpr int kMaxGroups = 500;
inline constexpr int kRotationBins = 256;
inline constexpr int kShiftBins = 1000;  // bin k stands for a shift of k - 500 pixels
inline constexpr int kShiftOffset = 500;

struct GroupBest {
  int16_t t;
  int16_t s;
};

// The templates being compared, written by the tables phase (decoded,
// pre-aligned, roles settled) and then edited in place as the comparison
// goes: the alignment turns and moves the first, the overlap crop thins
// both, the marking sets direction -1 on unmatched minutiae, and the score
// rewrites both to their corresponding pairs.
struct WorkingTemplates {
  MatchTemplate first;
  MatchTemplate second;
  // Binary directions of the second template's minutiae (its record keeps
  // degrees).
  std::array<int32_t, kMaxMinutiae> second_directions{};
  bool prealigned = false;  // singular-point pre-alignment succeeded
  // Reference point of the first template (rotation centre; moved with the
  // shift).
  int cx = 0;
  int cy = 0;
};

// Both pair tables, written by the tables phase; the alignment turns the
// first, the overlap crop cuts both.
struct PairTables {
  PairTable first;
  PairTable second;
  int longest_pair_bound = 0;  // of the second table, as built
  // Both tables are as the tables phase prepares them: built, copied,
  // renumbered, cut or sorted, so angles 0..255 and lengths 35..234, and the
  // first table sorted by first_angle. The window search then takes that as
  // given instead of checking every entry.
  bool as_prepared = false;
};

// The window search's result.
struct WindowCandidates {
  std::array<PairCandidate, kMaxCandidates> list;
  int count = 0;
  std::array<int32_t, kRotationBins> rotation_histogram;  // cleared by the window search
  int sum = 0;  // every second-table entry's best similarity
};

// The kept list: candidate numbers, chosen by the rotation, cut by the
// overlap crop and the position check, and reduced to the group leaders by
// the grouping.
struct KeptCandidates {
  std::array<int32_t, kMaxKept> list;
  int count = 0;
  int after_crop = 0;  // count after the overlap crop, before the position check
};

// The transform found: rotation (binary, and in degrees), the shift votes
// (cleared when the rotation-consistent candidates vote) and their peak, and
// the position tolerance the later checks use.
struct Alignment {
  int rotation = 0;
  int rotation_degrees = 0;
  int rotation_sum = 0;  // the kept candidates' best similarities (per second-table entry)
  std::array<int32_t, kShiftBins> shift_histogram_x;
  std::array<int32_t, kShiftBins> shift_histogram_y;
  int shift_x = 0;
  int shift_y = 0;
  int position_tolerance = 0;
};

// Groups of kept candidates joined by a shared table entry.
struct CandidateGroups {
  std::array<GroupBest, kMaxGroups> best;
  int count = 0;
  int leader_sum = 0;  // the groups' best similarities
  int leaders = 0;
  std::array<int16_t, kMaxKept> member_t;  // members of the group being built
  std::array<int16_t, kMaxKept> member_s;
};

// What the score takes from the phases before it, written once the groups
// are found, just before the unmatched minutiae are marked.
struct ScoreInputs {
  // Full copies of the working templates (the crowding check thins them).
  MatchTemplate first_copy;
  MatchTemplate second_copy;
  int second_pairs = 0;     // entries of the second pair table
  int leader_sum = 0;       // CandidateGroups::leader_sum
  int leaders = 0;          // CandidateGroups::leaders
  int kept_after_crop = 0;  // KeptCandidates::after_crop
};

// The working memory of one comparison: every record, default-initialised
// at the start of each (the lists stay as they were: see PairCandidate).
struct ComparisonState {
  WorkingTemplates templates;
  PairTables tables;
  WindowCandidates window;
  KeptCandidates kept;
  Alignment alignment;
  CandidateGroups groups;
  ScoreInputs score_inputs;
};

}  // namespace zentrova
