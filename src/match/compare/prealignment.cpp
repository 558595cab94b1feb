#include "match/compare/prealignment.h"

#include <cstdlib>

#include "match/common/match_geometry.h"
#include "match/common/transform_template.h"
#include "match/compare/keep_near_centroids.h"
#include "match/compare/remap_pair_tables.h"

namespace zentrova {
namespace {

constexpr int kCommonAreaMargin = 13;

// An angle in whole degrees brought into 0..359.
int Degrees360(int angle) {
  return (angle % 360 + 360) % 360;
}

struct Move {
  int px = 0, py = 0, rot = 0, dx = 0, dy = 0;
};

// The move that carries the mean point of `from` onto the mean point of `to`
// and turns by the difference of their mean directions.
Move MeanMove(const DirectedPoints& from, const DirectedPoints& to) {
  int fx = 0, fy = 0, fd = 0, tx = 0, ty = 0, td = 0;
  for (int i = 0; i < from.count; ++i) {
    fx += from.point[i].x;
    fy += from.point[i].y;
    fd += from.point[i].direction;
    tx += to.point[i].x;
    ty += to.point[i].y;
    td += to.point[i].direction;
  }
  const int n = from.count;
  Move move{fx / n, fy / n, 0, 0, 0};
  move.dx = tx / n - move.px;
  move.dy = ty / n - move.py;
  // One correction by 360 for directions below a full turn; more only for
  // directions beyond it.
  move.rot = Degrees360(td / n - fd / n);
  return move;
}

// The move that carries point `from` onto point `to`.
Move PointMove(const MatchSingularPoint& from, const MatchSingularPoint& to) {
  return {from.x, from.y, Degrees360(to.direction - from.direction), to.x - from.x, to.y - from.y};
}

int TrialCount(const MatchTemplate& first, const MatchTemplate& second, const Move& move) {
  MatchTemplate scratch = first;
  TransformTemplate(scratch, move.px, move.py, move.rot, move.dx, move.dy);
  return CountAlignedMinutiae(scratch, second);
}

// Of two trial moves, the first when it brings some minutiae into agreement
// and at least as many as the second; otherwise the second.
Move Choose(const MatchTemplate& first, const MatchTemplate& second, const Move& trial0,
            const Move& trial1) {
  const int count0 = TrialCount(first, second, trial0);
  const int count1 = TrialCount(first, second, trial1);
  return count0 > 0 && count0 >= count1 ? trial0 : trial1;
}

}  // namespace

int AlignBySingularPoints(MatchTemplate& first, MatchTemplate& second,
                          std::array<int32_t, kMaxMinutiae>& second_directions,
                          MinutiaRemap* remap_out) {
  if (first.singular_count == 0 || second.singular_count == 0) return 0;
  const DirectedPoints p1 = ListDirected(first);
  const DirectedPoints p2 = ListDirected(second);
  if (p1.count == 0 || p2.count == 0) return 0;

  Move move;
  if (p1.count == p2.count) {
    move = MeanMove(p1, p2);
  } else if (p1.count == 1) {
    move = Choose(first, second, PointMove(p1.point[0], p2.point[0]),
                  PointMove(p1.point[0], p2.point[1]));
  } else {
    move = Choose(first, second, PointMove(p1.point[0], p2.point[0]),
                  PointMove(p1.point[1], p2.point[0]));
  }
  TransformTemplate(first, move.px, move.py, move.rot, move.dx, move.dy);

  MinutiaRemap remap;
  if (KeepNearCentroids(first, second, kCommonAreaMargin, &remap) == 0) return -1;
  RemapDirections(second_directions, remap);
  if (remap_out != nullptr) *remap_out = remap;
  return 1;
}

namespace {

constexpr int kNear = 169;
constexpr int kMaxTurn = 10;

bool HasAlignedPartner(const MatchMinutia& m, const MatchTemplate& other) {
  for (int j = 0; j < other.minutia_count; ++j)
    if (SquaredDistance(m, other.minutiae[j]) <= kNear &&
        Difference(Degrees{m.direction}, Degrees{other.minutiae[j].direction}) <= kMaxTurn)
      return true;
  return false;
}

}  // namespace

int CountAlignedMinutiae(const MatchTemplate& moved, const MatchTemplate& other) {
  int count = 0;
  for (int i = 0; i < moved.minutia_count; ++i)
    if (HasAlignedPartner(moved.minutiae[i], other)) ++count;
  return count;
}

}  // namespace zentrova
