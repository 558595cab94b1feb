#include "match/merge/merge_singular_points.h"

#include <array>
#include <cstdint>
#include <utility>

#include "image/integer_math.h"
#include "match/common/match_geometry.h"

namespace zentrova {
namespace {

constexpr int kMaxJoinDistance = 360;  // squared; also the proximity of two kept points
constexpr int kMaxJoinTurn = 15;       // degrees, exclusive
constexpr int kDirectedBonus = 100;    // weight that puts directed points first
constexpr int kMaxMergedPoints = 3 * kMaxSingularPoints;

// One merged point while it collects its members: sums and member count.
struct Joined {
  MatchSingularPoint seed;
  int sum_x = 0;
  int sum_y = 0;
  int sum_direction = 0;
  int weight = 0;

  explicit Joined(const MatchSingularPoint& p)
      : seed(p), sum_x(p.x), sum_y(p.y), sum_direction(p.direction), weight(1) {}

  // Mean position; the mean direction brought into 0..359, or -1.
  MatchSingularPoint Mean() const {
    MatchSingularPoint m;
    m.x = static_cast<int16_t>(sum_x / weight);
    m.y = static_cast<int16_t>(sum_y / weight);
    m.direction = -1;
    if (HasDirection(seed)) {
      const int mean = sum_direction / weight;
      m.direction = static_cast<int16_t>((mean % 360 + 360) % 360);
    }
    return m;
  }
};

struct Candidates {
  const MatchTemplate& t;
  std::array<bool, kMaxSingularPoints> used{};
};

// A direction added to the seed's so that the two sit on the same side of 0.
int DirectionBesideSeed(int seed, int other) {
  if (seed < 90 && other > 270) return other - 360;
  if (seed > 270 && other < 90) return other + 360;
  return other;
}

// Adds to j the nearest unused point of c of the seed's kind whose direction
// differs by less than 15 degrees, when it lies close enough.
void JoinNearest(Joined& j, Candidates& c) {
  const MatchSingularPoint& p = j.seed;
  int best = -1;
  int64_t best_distance = 0;
  for (int k = 0; k < c.t.singular_count; ++k) {
    const MatchSingularPoint& q = c.t.singular[k];
    if (c.used[k] || HasDirection(q) != HasDirection(p)) continue;
    if (Difference(Degrees{p.direction}, Degrees{q.direction}) >= kMaxJoinTurn) continue;
    const int64_t d = SquaredDistance(p, q);
    if (best < 0 || d < best_distance) best = k, best_distance = d;
  }
  if (best < 0 || best_distance > kMaxJoinDistance) return;
  const MatchSingularPoint& q = c.t.singular[best];
  j.sum_x += q.x;
  j.sum_y += q.y;
  j.sum_direction += DirectionBesideSeed(p.direction, q.direction);
  ++j.weight;
  c.used[best] = true;
}

struct MergedList {
  std::array<MatchSingularPoint, kMaxMergedPoints> point{};
  std::array<int, kMaxMergedPoints> weight{};
  int count = 0;

  void Add(const Joined& j) {
    point[count] = j.Mean();
    weight[count] = j.weight;
    ++count;
  }
  // Adds j unless its mean lies close to a point already kept.
  void AddApart(const Joined& j) {
    const MatchSingularPoint m = j.Mean();
    for (int k = 0; k < count; ++k)
      if (SquaredDistance(m, point[k]) <= kMaxJoinDistance) return;
    Add(j);
  }
};

// Directed points first, then by weight; pairwise exchange, so the order is
// the one of a selection by exchange (not necessarily stable).
void OrderByWeight(MergedList& list) {
  for (int k = 0; k < list.count; ++k)
    if (HasDirection(list.point[k])) list.weight[k] += kDirectedBonus;
  for (int i = 0; i < list.count; ++i)
    for (int j = i + 1; j < list.count; ++j)
      if (list.weight[j] > list.weight[i]) {
        std::swap(list.weight[i], list.weight[j]);
        std::swap(list.point[i], list.point[j]);
      }
}

int SharedClass(int a, int b, int c) {
  if (a == b || a == c) return a;
  return b == c ? b : 0;
}

}  // namespace

void MergeSingularPoints(const MatchTemplate& reference, const MatchTemplate& aligned2,
                         const MatchTemplate& aligned3, MatchTemplate& merged) {
  Candidates second{aligned2};
  Candidates third{aligned3};
  MergedList list;
  for (int i = 0; i < reference.singular_count; ++i) {
    Joined j(reference.singular[i]);
    JoinNearest(j, second);
    JoinNearest(j, third);
    list.Add(j);
  }
  for (int i = 0; i < aligned2.singular_count; ++i) {
    if (second.used[i]) continue;
    Joined j(aligned2.singular[i]);
    JoinNearest(j, third);
    list.AddApart(j);
  }
  for (int i = 0; i < aligned3.singular_count; ++i)
    if (!third.used[i]) list.AddApart(Joined(aligned3.singular[i]));

  OrderByWeight(list);
  merged.singular_count = list.count < kMaxSingularPoints ? list.count : kMaxSingularPoints;
  for (int k = 0; k < merged.singular_count; ++k) merged.singular[k] = list.point[k];
  merged.ridge_density = static_cast<int16_t>(
      (reference.ridge_density + aligned2.ridge_density + aligned3.ridge_density) / 3);
  merged.pattern_class = static_cast<int16_t>(
      SharedClass(reference.pattern_class, aligned2.pattern_class, aligned3.pattern_class));
}

}  // namespace zentrova
