/*
 * Pairs the minutiae of two aligned templates and checks each pair against its surroundings.
 * NearestPartner finds the pairs, CountConfirmed looks for support among neighbouring pairs, and
 * both templates are then rewritten in pair order. Minutia indices must mean the same in a
 * template and its copy, since pairs found in one are looked up in the other.
 */
#include "match/match_neighbourhoods.h"

#include <array>

#include "image/integer_math.h"
#include "match/nearest_three.h"
#include "match/template_fields.h"

namespace zentrova {
namespace {

// In 1/256 turns, so about 14 degrees; a difference of exactly 10 is still accepted.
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

// The nearest untaken unmarked minutia of `second` within the tolerance of
// first-template minutia i and close to it in direction (a later one wins a
// tie), or -1.
int NearestPartner(const uint8_t* first, int i, const uint8_t* second,
                   const std::array<bool, kMaxMinutiae>& taken, int cx, int cy, int p) {
  const int x = MinutiaX(first, i);
  const int y = MinutiaY(first, i);
  const int64_t tol = PositionTol(IntSqrt(SquaredDistance(x, y, cx, cy)), p);
  int best = -1;
  int64_t bestDistance = 0;
  for (int j = 0; j < MinutiaCount(second); ++j) {
    if (taken[j] || MinutiaMarked(second, j)) continue;
    const int64_t d = SquaredDistance(x, y, MinutiaX(second, j), MinutiaY(second, j));
    if (d > tol * tol) continue;
    if (CircularDifference(MinutiaDir(first, i), DegreesToBinary(MinutiaDir(second, j))) > kMaxTurn)
      continue;
    if (best < 0 || d <= bestDistance) {
      best = j;
      bestDistance = d;
    }
  }
  return best;
}

int CountConfirmed(const Correspondences& pairs, const uint8_t* firstCopy,
                   const uint8_t* secondCopy) {
  NearestNeighbours near1{};
  NearestNeighbours near2{};
  NearestThree(firstCopy, near1);
  NearestThree(secondCopy, near2);
  int confirmed = 0;
  for (int k = 0; k < pairs.count; ++k) {
    // Pairs are one to one, so each neighbour a adds at most one. Take pair (4, 7) with neighbours
    // 1, 2, 9 and 3, 5, 8: if (1, 3) and (2, 5) are pairs too, supporting is 2 and (4, 7) is
    // confirmed.
    int supporting = 0;
    for (int a : near1[pairs.first[k]])
      for (int b : near2[pairs.second[k]])
        if (pairs.Contains(a, b)) ++supporting;
    if (supporting >= kConfirmingNeighbours) ++confirmed;
  }
  return confirmed;
}

}  // namespace

int MatchNeighbourhoods(uint8_t* first, uint8_t* second, const uint8_t* firstCopy,
                        const uint8_t* secondCopy, int cx, int cy, int& count, int p) {
  Correspondences pairs;
  std::array<bool, kMaxMinutiae> taken{};
  for (int i = 0; i < MinutiaCount(first) && pairs.count < kMaxMinutiae; ++i) {
    if (MinutiaMarked(first, i)) continue;
    const int j = NearestPartner(first, i, second, taken, cx, cy, p);
    if (j < 0) continue;
    // Keeps the pairing one to one: a later i cannot claim j, even if it lies closer.
    taken[j] = true;
    pairs.first[pairs.count] = i;
    pairs.second[pairs.count] = j;
    ++pairs.count;
  }
  const int confirmed = CountConfirmed(pairs, firstCopy, secondCopy);
  // The sources must be the copies: with pairs (0, 5) and (1, 0), slot 0 of second is overwritten
  // before its old minutia is needed for slot 1.
  for (int k = 0; k < pairs.count; ++k) {
    CopyMinutia(first, k, firstCopy, pairs.first[k]);
    CopyMinutia(second, k, secondCopy, pairs.second[k]);
  }
  SetMinutiaCount(first, pairs.count);
  SetMinutiaCount(second, pairs.count);
  count = pairs.count;
  return confirmed;
}

}  // namespace zentrova
