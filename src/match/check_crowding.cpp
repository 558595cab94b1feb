/*
 * Judges whether enough corresponding pairs, spread widely enough, remain between two templates.
 * The copies are thinned first and supply the yardsticks: an extent and two minutia counts. Pairs
 * are then marked in first and second, crowded ones before inconsistent ones, so a crowded pair is
 * neither tested for consistency nor used as a neighbour. The verdict weighs the remaining count
 * and area against the yardsticks, except that 20 pairs or more pass outright.
 */
#include "match/check_crowding.h"

#include <array>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/extent_area.h"
#include "match/extreme_point_area.h"
#include "match/keep_near_centroids.h"
#include "match/template_fields.h"

namespace zentrova {
namespace {

constexpr int kCommonAreaMargin = 13;
constexpr int kExtentMargin = 8;
constexpr int kCrowded = 67;          // squared distance, bound excluded
constexpr int kLargeError = 36;       // squared position error, bound included
constexpr int kNeighbour = 2500;      // squared distance, bound included
constexpr int kCloseNeighbour = 169;  // squared distance, bound included
constexpr int kErrorMismatch = 13;
constexpr int kMaxTurn = 50;
constexpr int kManyPairs = 20;
constexpr int kFewPairs = 7;

int64_t PairDistance(const uint8_t* t, int a, int b) {
  return SquaredDistance(MinutiaX(t, a), MinutiaY(t, a), MinutiaX(t, b), MinutiaY(t, b));
}

int64_t PositionError(const uint8_t* first, const uint8_t* second, int k) {
  return SquaredDistance(MinutiaX(first, k), MinutiaY(first, k), MinutiaX(second, k),
                         MinutiaY(second, k));
}

// Marks every pair lying closer than kCrowded to another pair in either
// template; returns 2 for every such encounter.
int MarkCrowded(uint8_t* first, uint8_t* second, int n) {
  int crowded = 0;
  for (int i = 0; i < n; ++i) {
    if (MinutiaMarked(first, i)) continue;
    // Once marked, i still runs through the remaining k, so a pair can be counted more than once.
    // Three pairs all close to one another give 4, from 0 with 1 and 0 with 2.
    for (int k = 0; k < n; ++k) {
      if (k == i || MinutiaMarked(first, k)) continue;
      if (PairDistance(first, i, k) < kCrowded || PairDistance(second, i, k) < kCrowded) {
        MarkPair(first, second, i);
        MarkPair(first, second, k);
        crowded += 2;
      }
    }
  }
  return crowded;
}

// Whether pair k, with a large position error, disagrees with its nearest
// unmarked neighbour in the first template: in the size of the error or, when
// the neighbour is close, in direction.
bool Inconsistent(const uint8_t* first, const uint8_t* second, int n, int k) {
  const int64_t error = PositionError(first, second, k);
  if (error < kLargeError) return false;
  int j = -1;
  int64_t nearest = 0;
  for (int i = 0; i < n; ++i) {
    if (i == k || MinutiaMarked(first, i)) continue;
    const int64_t d = PairDistance(first, k, i);
    // At equal distances the later pair wins.
    if (d <= kNeighbour && (j < 0 || d <= nearest)) {
      j = i;
      nearest = d;
    }
  }
  if (j < 0) return false;
  int f = IntSqrt(PositionError(first, second, j));
  // An error of 10 pixels beside a neighbour's 7 gives 20 - 7 = 13 and passes the next test;
  // beside 8, halved to 4, it gives 16 and fails.
  if (f >= 8) f /= 2;
  if (std::abs(2 * IntSqrt(error) - f) > kErrorMismatch) return true;
  return nearest <= kCloseNeighbour &&
         CircularDifference(MinutiaDir(first, k), MinutiaDir(first, j)) > kMaxTurn;
}

int MarkInconsistent(uint8_t* first, uint8_t* second, int n) {
  std::array<bool, kMaxMinutiae> listed{};
  int count = 0;
  for (int k = 0; k < n; ++k) {
    if (MinutiaMarked(first, k) || !Inconsistent(first, second, n, k)) continue;
    listed[k] = true;
    ++count;
  }
  // Marking waits until all pairs are judged: Inconsistent skips marked neighbours, so marking
  // earlier would make the result depend on the pairs' order.
  for (int k = 0; k < n; ++k)
    if (listed[k]) MarkPair(first, second, k);
  return count;
}

}  // namespace

bool CheckCrowding(uint8_t* first, uint8_t* second, uint8_t* firstCopy, uint8_t* secondCopy,
                   int prealigned, int& crowdedFlag) {
  KeepNearCentroids(firstCopy, secondCopy, kCommonAreaMargin, nullptr);
  const int64_t extent = ExtentArea(firstCopy, kExtentMargin);

  const int n = MinutiaCount(second);
  SetMinutiaCount(first, n);
  const int crowded = MarkCrowded(first, second, n);
  const int listed = MarkInconsistent(first, second, n);
  const int64_t area = ExtremePointArea(first);

  if (n >= kManyPairs) return true;
  const int64_t r = n - (listed + crowded);
  const int64_t copies = int64_t{MinutiaCount(firstCopy)} * MinutiaCount(secondCopy);
  // With r = 7 the left side is 4900, so copies of 22 minutiae each (4840) get past and copies of
  // 23 each (5290) fail.
  if (r <= kFewPairs && 100 * r * r < 10 * copies) {
    crowdedFlag = 1;
    return false;
  }
  // The area must reach 12% of the extent when prealigned is 0, and 30% whenever at most 7 pairs
  // remain.
  if (prealigned == 0 && 500 * area < 60 * extent) return false;
  if (r <= kFewPairs && 200 * area < 60 * extent) return false;
  return true;
}

}  // namespace zentrova
