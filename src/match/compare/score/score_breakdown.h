// The named terms of one comparison pass: the sums each phase held against
// the threshold, and the steps of the final score. A term the pass did not
// reach stays 0.
#pragma once

namespace zentrova {

// Where a pass ended. The values are those of ZentrovaMatchStop (debug.h).
enum class MatchStop : int {
  kScored = 0,        // the final score ran to its end
  kNoPairs = 1,       // the second template lists no pair
  kNoAlignment = 2,   // singular-point pre-alignment found the prints apart
  kWindowSum = 3,     // the window candidates' sum is below the threshold
  kRotationSum = 4,   // the rotation-consistent sum is below the threshold
  kNoPositions = 5,   // no kept candidate passed the position check
  kLeaderSum = 6,     // the group leaders' sum is below the threshold
  kDecided = 7,       // decision only: the threshold was out of reach
  kFewConfirmed = 8,  // a first template of few minutiae, too few confirmed pairs
  kConfirmed = 9,     // enough confirmed pairs: the score as it stood
  kVerified = 10,     // the verification left the score below the threshold
};

// The steps of the final score, in order.
struct ScoreTerms {
  int score = 0;
  MatchStop stop = MatchStop::kScored;
  int leader_sum = 0;        // the group leaders' similarities
  int normalised = 0;        // leader_sum per second-table pair, or doubled
  bool doubled = false;      // a weak sum of few pairs was doubled
  int direction_agreed = 0;  // after the direction agreement
  int base = 0;              // after the table size and the ridge densities
  int leader_shared = 0;     // after the share of leaders among the kept candidates
  int confirmed = 0;         // neighbourhoods confirmed
  int corresponding = 0;     // minutia pairs the neighbourhood match kept
  int sharpness_x = 0;       // of the shift votes' peak
  int sharpness_y = 0;
  bool sharp_peak = false;     // which doubled the score
  bool verified = false;       // the candidate was verified
  int verification = 0;        // the verified score, before the singular proximity
  int singular_proximity = 0;  // -20..0: a singular point without a partner in the other print
};

// A pass's terms: the phases' sums, the transform found, and the final score's
// steps.
struct ScoreBreakdown {
  int pass = 0;  // 1: with pre-alignment tried, 2: the pass without
  int threshold = 0;
  bool prealigned = false;
  int second_pairs = 0;      // second pair table entries
  int window_sum = 0;        // normalised
  int rotation_sum = 0;      // normalised
  int rotation_degrees = 0;  // first template onto the second
  int shift_x = 0;
  int shift_y = 0;
  int kept_after_crop = 0;
  int leaders = 0;
  ScoreTerms final;
};

}  // namespace zentrova
