#include "match/compare/score/check_crowding.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"
#include "match/compare/keep_near_centroids.h"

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

int64_t PositionError(const MatchTemplate& first, const MatchTemplate& second, int k) {
  return SquaredDistance(first.minutiae[k], second.minutiae[k]);
}

// Marks every pair closer than kCrowded to another pair in either template;
// counts 2 for every such encounter (a pair marked already still pairs on as
// the first of an encounter, but is not met again as the second).
int MarkCrowded(MatchTemplate& first, MatchTemplate& second, int n) {
  int crowded = 0;
  for (int i = 0; i < n; ++i) {
    if (IsMarked(first.minutiae[i])) continue;
    for (int k = 0; k < n; ++k) {
      if (k == i || IsMarked(first.minutiae[k])) continue;
      if (SquaredDistance(first.minutiae[i], first.minutiae[k]) < kCrowded ||
          SquaredDistance(second.minutiae[i], second.minutiae[k]) < kCrowded) {
        MarkPair(first, second, i);
        MarkPair(first, second, k);
        crowded += 2;
      }
    }
  }
  return crowded;
}

// Whether pair k, with a large position error, disagrees with the pair of its
// nearest unmarked neighbour in the first template: in the size of the error
// or, when the neighbour is close, in direction.
bool Inconsistent(const MatchTemplate& first, const MatchTemplate& second, int n, int k) {
  const int64_t error = PositionError(first, second, k);
  if (error < kLargeError) return false;
  int j = -1;
  int64_t nearest = 0;
  for (int i = 0; i < n; ++i) {
    if (i == k || IsMarked(first.minutiae[i])) continue;
    const int64_t d = SquaredDistance(first.minutiae[k], first.minutiae[i]);
    if (d <= kNeighbour && (j < 0 || d <= nearest)) {
      j = i;
      nearest = d;
    }
  }
  if (j < 0) return false;
  int f = IntSqrt(PositionError(first, second, j));
  if (f >= 8) f /= 2;
  if (std::abs(2 * IntSqrt(error) - f) > kErrorMismatch) return true;
  return nearest <= kCloseNeighbour &&
         Difference(BinaryAngle{first.minutiae[k].direction},
                    BinaryAngle{first.minutiae[j].direction}) > kMaxTurn;
}

// Marks the inconsistent pairs, all found before any is marked; returns how
// many.
int MarkInconsistent(MatchTemplate& first, MatchTemplate& second, int n) {
  std::array<bool, kMaxMinutiae> listed{};
  int count = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMarked(first.minutiae[k]) || !Inconsistent(first, second, n, k)) continue;
    listed[k] = true;
    ++count;
  }
  for (int k = 0; k < n; ++k)
    if (listed[k]) MarkPair(first, second, k);
  return count;
}

}  // namespace

bool CheckCrowding(MatchTemplate& first, MatchTemplate& second, MatchTemplate& first_copy,
                   MatchTemplate& second_copy, bool prealigned, int& crowded_flag) {
  KeepNearCentroids(first_copy, second_copy, kCommonAreaMargin, nullptr);
  const int64_t extent = ExtentArea(first_copy, kExtentMargin);

  const int n = second.minutia_count;
  first.minutia_count = n;
  const int crowded = MarkCrowded(first, second, n);
  const int listed = MarkInconsistent(first, second, n);
  const int64_t area = ExtremePointArea(first);

  if (n >= kManyPairs) return true;
  const int64_t r = n - (listed + crowded);
  const int64_t copies = int64_t{first_copy.minutia_count} * second_copy.minutia_count;
  if (r <= kFewPairs && 100 * r * r < 10 * copies) {
    crowded_flag = 1;
    return false;
  }
  if (!prealigned && 500 * area < 60 * extent) return false;
  if (r <= kFewPairs && 200 * area < 60 * extent) return false;
  return true;
}

int64_t ExtentArea(const MatchTemplate& t, int margin) {
  int64_t min_x = 10000, max_x = -10000, min_y = 10000, max_y = -10000;
  for (int i = 0; i < t.minutia_count; ++i) {
    const MatchMinutia& m = t.minutiae[i];
    if (IsMarked(m)) continue;
    min_x = std::min<int64_t>(min_x, m.x);
    max_x = std::max<int64_t>(max_x, m.x);
    min_y = std::min<int64_t>(min_y, m.y);
    max_y = std::max<int64_t>(max_y, m.y);
  }
  return (max_x - min_x + 2 * margin) * (max_y - min_y + 2 * margin);
}

namespace {

// Twice the area of triangle a-b-c.
int64_t TwiceTriangle(const MatchMinutia& a, const MatchMinutia& b, const MatchMinutia& c) {
  const int64_t abx = b.x - a.x, aby = b.y - a.y, acx = c.x - a.x, acy = c.y - a.y;
  return std::llabs(abx * acy - acx * aby);
}

}  // namespace

int64_t ExtremePointArea(const MatchTemplate& t) {
  const MatchMinutia* left = nullptr;
  const MatchMinutia *right = nullptr, *top = nullptr, *bottom = nullptr;
  for (int i = 0; i < t.minutia_count; ++i) {
    const MatchMinutia& m = t.minutiae[i];
    if (IsMarked(m)) continue;
    if (left == nullptr) {
      left = right = top = bottom = &m;
      continue;
    }
    if (m.x < left->x) left = &m;
    if (m.x > right->x) right = &m;
    if (m.y < top->y) top = &m;
    if (m.y > bottom->y) bottom = &m;
  }
  if (left == nullptr || right->x - left->x < 1 || bottom->y - top->y < 1) return 0;
  return (TwiceTriangle(*left, *right, *top) + TwiceTriangle(*left, *right, *bottom)) / 2;
}

}  // namespace zentrova
