#include "match/compare/score/check_local_distances.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

constexpr int kLocal = 65;            // pixels, bound included
constexpr int kDistanceMismatch = 9;  // pixels
constexpr int kMaxTurn = 10;
constexpr int kMaxSingularTurn = 15;

// Number of unmarked pairs k whose distance to some other pair differs
// between the templates by kDistanceMismatch or more while both distances are
// local.
int CountBadPairs(const MatchTemplate& first, const MatchTemplate& second, int n) {
  int bad = 0;
  for (int k = 0; k < n; ++k) {
    if (IsMarked(first.minutiae[k])) continue;
    for (int i = 0; i < n; ++i) {
      if (i == k || IsMarked(second.minutiae[i])) continue;
      const int l = Distance(first.minutiae[k], first.minutiae[i]);
      const int m = Distance(second.minutiae[k], second.minutiae[i]);
      if (l <= kLocal && m <= kLocal && std::abs(l - m) >= kDistanceMismatch) {
        ++bad;
        break;
      }
    }
  }
  return bad;
}

// A point of the first template moved by (sx, sy) as a template field holds
// it (16 bits).
template <class Point>
Point Moved(Point p, int sx, int sy) {
  p.x = static_cast<int16_t>(p.x + sx);
  p.y = static_cast<int16_t>(p.y + sy);
  return p;
}

// Whether pair i supports a pair whose offset moves the first template by
// (sx, sy): i's remaining position error within the tolerance t, or, when both
// templates list singular points, a running total of that error and the
// singular points' errors small enough at a pair of points agreeing in
// direction.
bool Supports(const MatchTemplate& first, const MatchTemplate& second, int i, int sx, int sy, int t,
              const DirectedPoints& s1, const DirectedPoints& s2) {
  const MatchMinutia& m1 = first.minutiae[i];
  const MatchMinutia& m2 = second.minutiae[i];
  if (Difference(BinaryAngle{m1.direction}, BinaryDirection(m2)) > kMaxTurn) return false;
  const int error = Distance(Moved(m1, sx, sy), m2);
  if (s1.count == 0 || s2.count == 0) return error <= t;
  int64_t total = error;
  for (int a = 0; a < s1.count; ++a) {
    for (int b = 0; b < s2.count; ++b) {
      const MatchSingularPoint& pa = s1.point[a];
      const MatchSingularPoint& pb = s2.point[b];
      total += Distance(Moved(pa, sx, sy), pb);
      const int turn = Difference(BinaryAngle{pa.direction}, ToBinary(Degrees{pb.direction}));
      if (2 * total <= 3 * int64_t{t} && turn <= kMaxSingularTurn) return true;
    }
  }
  return false;
}

}  // namespace

bool CheckLocalDistances(const MatchTemplate& first, const MatchTemplate& second, int cx, int cy,
                         int p) {
  const int n = second.minutia_count;
  const int pairs = std::min(first.minutia_count, n);
  const int bad = CountBadPairs(first, second, pairs);
  const int o = bad >= 3 ? bad / 3 : 0;

  const DirectedPoints s1 = ListDirected(first);
  const DirectedPoints s2 = ListDirected(second);
  std::array<int, kMaxMinutiae> support{};
  int total = 0;
  for (int k = 0; k < pairs; ++k) {
    const MatchMinutia& m1 = first.minutiae[k];
    if (IsMarked(m1)) continue;
    const int t = PositionToleranceAt(IntSqrt(SquaredDistance(m1.x, m1.y, cx, cy)), p);
    // The first template moved by pair k's own offset, first minus second.
    const int sx = m1.x - second.minutiae[k].x;
    const int sy = m1.y - second.minutiae[k].y;
    for (int i = 0; i < pairs; ++i)
      if (i != k && !IsMarked(second.minutiae[i]) && Supports(first, second, i, sx, sy, t, s1, s2))
        ++support[k];
    total += support[k];
  }

  if (n <= 4) return false;
  const int s = total / (n + o) - o;
  int good = 0;
  for (int k = 0; k < n; ++k)
    if (10 * s >= 3 * n && support[k] - o >= s) ++good;
  return 100 * good >= 60 * n;
}

}  // namespace zentrova
