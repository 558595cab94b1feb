#include "extract/frontend/build_singular_list.h"

#include "extract/frontend/near_listed_point.h"
#include "extract/frontend/singular_point_direction.h"

namespace zentrova {
namespace {

// Blocks closer than this (in blocks) belong to one group.
constexpr int kGroupRadius = 2;
// Half-size of the square searched around the first guess.
constexpr int kRefineReach = 16;

struct Pixel {
  int x = 0, y = 0, disagreement = -1;
};

// Keeps the first pixel of the largest disagreement.
void Consider(Pixel& best, int x, int y, const RowImage& orientation) {
  const int d = OrientationDisagreement(x, y, orientation);
  if (d > best.disagreement) best = {x, y, d};
}

void Join(SingularList& group, SingularBlock& block) {
  group.points[group.count++] = {block.column, block.row, 0, block.type};
  block.type = 0;
}

// Gathers the group that starts at `first`; returns whether all its blocks
// have one type.
bool GatherGroup(SingularList& group, SingularBlockList& blocks, int first) {
  group.count = 0;
  const int16_t type = blocks.blocks[first].type;
  bool same_type = true;
  Join(group, blocks.blocks[first]);
  for (bool added = true; added;) {
    added = false;
    for (int k = 0; k < blocks.count; ++k) {
      SingularBlock& block = blocks.blocks[k];
      if (block.type == 0 || !NearListedPoint(kGroupRadius, block.row, block.column, group)) {
        continue;
      }
      same_type = same_type && block.type == type;
      Join(group, block);
      added = true;
    }
  }
  return same_type;
}

// The pixel of the group's blocks where the field disagrees most, refined
// once over the square around it.
Pixel LocatePoint(const SingularList& group, const RowImage& orientation) {
  Pixel best;
  for (int m = 0; m < group.count; ++m) {
    const int x0 = group.points[m].x * kBlockSize;
    const int y0 = group.points[m].y * kBlockSize;
    for (int y = y0; y < y0 + kBlockSize; ++y)
      for (int x = x0; x < x0 + kBlockSize; ++x) Consider(best, x, y, orientation);
  }
  const Pixel centre = best;
  for (int dy = -kRefineReach; dy <= kRefineReach; ++dy)
    for (int dx = -kRefineReach; dx <= kRefineReach; ++dx)
      Consider(best, centre.x + dx, centre.y + dy, orientation);
  return best;
}

}  // namespace

int OrientationDisagreement(int x, int y, const RowImage& orientation) {
  if (x < 2 || x > orientation.width() - 3 || y < 2 || y > orientation.height() - 3) return 0;
  const int b = orientation.At(x, y) & kCodeMask;
  if (b == kNoDirection) return 0;
  int sum = 0;
  for (int v = y - 2; v <= y + 2; ++v) {
    for (int u = x - 2; u <= x + 2; ++u) {
      const int c = orientation.At(u, v) & kCodeMask;
      if (c == kNoDirection) continue;
      sum += CodeDifference(b, c);
    }
  }
  return sum;
}

void BuildSingularList(SingularList& points, SingularBlockList& blocks,
                       const RowImage& orientation) {
  SingularList group;
  for (int first = 0; first < blocks.count; ++first) {
    if (blocks.blocks[first].type == 0) continue;
    const int16_t type = blocks.blocks[first].type;
    if (!GatherGroup(group, blocks, first)) continue;
    if (points.count >= static_cast<int>(points.points.size())) continue;
    const Pixel p = LocatePoint(group, orientation);
    points.points[points.count++] = {
        static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
        static_cast<int16_t>(SingularPointDirection(p.x, p.y, orientation)), type};
  }
}

}  // namespace zentrova
