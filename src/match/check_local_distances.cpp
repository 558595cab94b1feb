#include "match/check_local_distances.h"

#include <array>
#include <cstdlib>

#include "image/integer_math.h"
#include "match/template_fields.h"

namespace zentrova {
namespace {

constexpr int kLocal = 65;            // pixels, bound included
constexpr int kDistanceMismatch = 9;  // pixels
constexpr int kMaxTurn = 10;
constexpr int kMaxSingularTurn = 15;

int Distance(const uint8_t* t, int a, int b) {
  return IntSqrt(SquaredDistance(MinutiaX(t, a), MinutiaY(t, a), MinutiaX(t, b), MinutiaY(t, b)));
}

// Number of unmarked pairs k whose distance to some other pair differs
// between the templates by kDistanceMismatch or more while both distances are
// local.
int CountBadPairs(const uint8_t* first, const uint8_t* second, int n) {
  int bad = 0;
  for (int k = 0; k < n; ++k) {
    if (MinutiaMarked(first, k)) continue;
    for (int i = 0; i < n; ++i) {
      if (i == k || MinutiaMarked(second, i)) continue;
      const int l = Distance(first, k, i);
      const int m = Distance(second, k, i);
      if (l <= kLocal && m <= kLocal && std::abs(l - m) >= kDistanceMismatch) {
        ++bad;
        break;
      }
    }
  }
  return bad;
}

// A coordinate moved by `by` as a template field holds it (16 bits).
int Moved(int value, int by) {
  return static_cast<int16_t>(value + by);
}

// Singular points with a direction, in header order.
struct SingularList {
  std::array<int, kMaxSingularPoints> index{};
  int count = 0;
};

SingularList ListDirected(const uint8_t* t) {
  SingularList list;
  for (int i = 0; i < SingularCount(t); ++i)
    if (SingularHasDirection(t, i)) list.index[list.count++] = i;
  return list;
}

// Whether pair i supports pair k once the first template is moved by
// (sx, sy): i's position error I within the tolerance t, or, when both
// templates list singular points, a running total of I and the singular
// points' errors small enough at a pair of points agreeing in direction.
bool Supports(const uint8_t* first, const uint8_t* second, int i, int sx, int sy, int t,
              const SingularList& s1, const SingularList& s2) {
  const int dir2 = DegreesToBinary(MinutiaDir(second, i));
  if (CircularDifference(MinutiaDir(first, i), dir2) > kMaxTurn) return false;
  const int error =
      IntSqrt(SquaredDistance(Moved(MinutiaX(first, i), sx), Moved(MinutiaY(first, i), sy),
                              MinutiaX(second, i), MinutiaY(second, i)));
  if (s1.count == 0 || s2.count == 0) return error <= t;
  int64_t total = error;
  for (int a = 0; a < s1.count; ++a) {
    for (int b = 0; b < s2.count; ++b) {
      const int pa = s1.index[a];
      const int pb = s2.index[b];
      total +=
          IntSqrt(SquaredDistance(Moved(SingularX(first, pa), sx), Moved(SingularY(first, pa), sy),
                                  SingularX(second, pb), SingularY(second, pb)));
      const int turn =
          CircularDifference(SingularDir(first, pa), DegreesToBinary(SingularDir(second, pb)));
      if (2 * total <= 3 * int64_t{t} && turn <= kMaxSingularTurn) return true;
    }
  }
  return false;
}

}  // namespace

bool CheckLocalDistances(const uint8_t* first, const uint8_t* second, int cx, int cy, int p) {
  const int n = MinutiaCount(second);
  const int pairs = std::min(MinutiaCount(first), n);
  const int bad = CountBadPairs(first, second, pairs);
  const int o = bad >= 3 ? bad / 3 : 0;

  const SingularList s1 = ListDirected(first);
  const SingularList s2 = ListDirected(second);
  std::array<int, kMaxMinutiae> support{};
  int total = 0;
  for (int k = 0; k < pairs; ++k) {
    if (MinutiaMarked(first, k)) continue;
    const int x = MinutiaX(first, k);
    const int y = MinutiaY(first, k);
    const int t = PositionTol(IntSqrt(SquaredDistance(x, y, cx, cy)), p);
    // The first template moved by pair k's own offset, first minus second.
    const int sx = x - MinutiaX(second, k);
    const int sy = y - MinutiaY(second, k);
    for (int i = 0; i < pairs; ++i)
      if (i != k && !MinutiaMarked(second, i) && Supports(first, second, i, sx, sy, t, s1, s2))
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
