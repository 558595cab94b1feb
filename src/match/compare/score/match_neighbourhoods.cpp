/*
 * Pairs the minutiae of two aligned templates greedily, then judges each pair by whether its
 * surroundings were paired as well. NearestPartner picks a free partner for an unmarked
 * first-template minutia, and CountConfirmed looks up the neighbour indices from NearestThree in
 * the pair list, so it has to wait until pairing is complete. Indices found in the working
 * templates are also applied to the copies, which must therefore hold the same minutiae in the
 * same order.
 */
#include "match/compare/score/match_neighbourhoods.h"

#include <array>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

constexpr int kMaxTurn = 10;
constexpr int kConfirmingNeighbours = 2;

struct Correspondences {
  std::array<int, kMaxMinutiae> first{};
  std::array<int, kMaxMinutiae> second{};
  int count = 0;

  bool Contains(int i, int j) const {
    for (int k = 0; k < count; ++k)
      if (first[k] == i && second[k] == j) return true;
    return false;
  }
};

// The nearest untaken unmarked minutia of second within the tolerance of
// first-template minutia m and close to it in direction (a later one wins a
// tie), or -1.
int NearestPartner(const MatchMinutia& m, const MatchTemplate& second,
                   const std::array<bool, kMaxMinutiae>& taken, int cx, int cy, int p) {
  const int64_t tol = PositionToleranceAt(IntSqrt(SquaredDistance(m.x, m.y, cx, cy)), p);
  int best = -1;
  int64_t best_distance = 0;
  for (int j = 0; j < second.minutia_count; ++j) {
    const MatchMinutia& candidate = second.minutiae[j];
    if (taken[j] || IsMarked(candidate)) continue;
    const int64_t d = SquaredDistance(m, candidate);
    // Comparing squares avoids a root per candidate; a distance equal to the tolerance still
    // passes.
    if (d > tol * tol ||
        Difference(BinaryAngle{m.direction}, BinaryDirection(candidate)) > kMaxTurn)
      continue;
    // The test for best < 0 is needed because best_distance starts at 0, which no real distance
    // could beat.
    if (best < 0 || d <= best_distance) {
      best = j;
      best_distance = d;
    }
  }
  return best;
}

// With neighbours {1, 2, 9} and {3, 5, 6}, the listed pairs (1, 3) and (9, 5) make supporting 2,
// which is just enough to confirm.
int CountConfirmed(const Correspondences& pairs, const MatchTemplate& first_copy,
                   const MatchTemplate& second_copy) {
  NearestNeighbours near1{};
  NearestNeighbours near2{};
  NearestThree(first_copy, near1);
  NearestThree(second_copy, near2);
  int confirmed = 0;
  for (int k = 0; k < pairs.count; ++k) {
    int supporting = 0;
    for (int a : near1[pairs.first[k]])
      for (int b : near2[pairs.second[k]])
        if (pairs.Contains(a, b)) ++supporting;
    if (supporting >= kConfirmingNeighbours) ++confirmed;
  }
  return confirmed;
}

}  // namespace

int MatchNeighbourhoods(MatchTemplate& first, MatchTemplate& second,
                        const MatchTemplate& first_copy, const MatchTemplate& second_copy, int cx,
                        int cy, int& count, int p) {
  Correspondences pairs;
  std::array<bool, kMaxMinutiae> taken{};
  for (int i = 0; i < first.minutia_count && pairs.count < kMaxMinutiae; ++i) {
    if (IsMarked(first.minutiae[i])) continue;
    const int j = NearestPartner(first.minutiae[i], second, taken, cx, cy, p);
    if (j < 0) continue;
    // Keeps the pairing one to one: a later first-template minutia must settle for another
    // partner, even if it lies closer to this one.
    taken[j] = true;
    pairs.first[pairs.count] = i;
    pairs.second[pairs.count] = j;
    ++pairs.count;
  }
  const int confirmed = CountConfirmed(pairs, first_copy, second_copy);
  for (int k = 0; k < pairs.count; ++k) {
    // Reading from the copies matters because second indices come in any order: slot k may be
    // overwritten here while a later pair still refers to it.
    first.minutiae[k] = first_copy.minutiae[pairs.first[k]];
    second.minutiae[k] = second_copy.minutiae[pairs.second[k]];
  }
  first.minutia_count = pairs.count;
  second.minutia_count = pairs.count;
  count = pairs.count;
  return confirmed;
}

void NearestThree(const MatchTemplate& t, NearestNeighbours& nearest) {
  for (int i = 0; i < t.minutia_count; ++i) {
    std::array<bool, kMaxMinutiae> chosen{};
    // Keeps a minutia from being its own nearest neighbour at distance 0.
    chosen[i] = true;
    for (int place = 0; place < 3; ++place) {
      int best = -1;
      int64_t best_distance = 0;
      for (int j = 0; j < t.minutia_count; ++j) {
        if (chosen[j]) continue;
        const int64_t d = SquaredDistance(t.minutiae[i], t.minutiae[j]);
        if (best < 0 || d < best_distance) {
          best = j;
          best_distance = d;
        }
      }
      if (best >= 0) chosen[best] = true;
      // With only two minutiae, minutia 0 gets {1, 1, 2}.
      nearest[i][place] = best >= 0 ? best : place;
    }
  }
}

}  // namespace zentrova
