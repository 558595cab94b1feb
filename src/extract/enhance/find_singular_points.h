#pragma once

#include <array>

#include "extract/extract_types.h"
#include "image/row_image.h"

namespace zentrova {

// A singular-point candidate: pixel position and direction in whole degrees
// 0..359, or -1 for none.
struct SingularCandidate {
  int x = 0;
  int y = 0;
  int direction = -1;
};

inline constexpr int kMaxSingularCandidates = 10;

struct SingularCandidates {
  int count = 0;
  std::array<SingularCandidate, kMaxSingularCandidates> entries{};
  void Remove(int index);
  // Visits the entries in list order and removes those for which drop(entry)
  // is true; drop may change the entry it is given.
  template <typename Drop>
  void RemoveIf(Drop drop) {
    for (int i = 0; i < count;) {
      if (drop(entries[i])) {
        Remove(i);
      } else {
        ++i;
      }
    }
  }
};

// Finds the cores and deltas of the print: one candidate at the centroid of
// each small flat region (consuming the flat-region image), merged when close,
// dropped near the background, given a direction from the orientation field
// and checked against the ridge flow on both sides. Writes up to five groups
// of two points, those with a direction first.
void FindSingularPoints(const RowImage& orientation, RowImage& flat, SingularOutputArea& output);

// The steps of FindSingularPoints that are worth checking on their own.

// Merges each candidate, in list order, with every later one lying less than
// 20 pixels away on both axes: the earlier takes the truncated midpoint, the
// later leaves the list.
void MergeCandidates(SingularCandidates& candidates);

// What the ridge flow on the two sides of a candidate says about it. The
// candidate's direction must be 0..359. A side whose probes at 15, 10 and 5
// pixels all fall outside the image or on background keeps the candidate
// without a direction.
enum class FlowVerdict { kKeep, kKeepWithoutDirection, kRemove };
FlowVerdict CheckRidgeFlow(const RowImage& orientation, const SingularCandidate& candidate);

// Sets the count of every group to 0, then fills the groups two points at a
// time with the candidates that have a direction, then those without.
void WriteSingularGroups(const SingularCandidates& candidates, SingularOutputArea& output);

}  // namespace zentrova
