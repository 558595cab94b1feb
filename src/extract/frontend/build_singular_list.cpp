/*
 * Reduces the singular blocks to single pixels. BuildSingularList starts a group at the first
 * block not yet taken, GatherGroup pulls in the blocks near it, LocatePoint searches the group's
 * pixels, and SingularPointDirection supplies the angle. A block's type doubles as the "not yet
 * taken" flag, so the block list is used up by the run. New points go after those already in the
 * output list, whose count the caller must have set.
 */
#include "extract/frontend/build_singular_list.h"

#include <algorithm>
#include <array>

#include "extract/frontend/near_listed_point.h"
#include "extract/frontend/singular_point_direction.h"
#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// Blocks closer than this (in blocks) belong to one group.
constexpr int kGroupRadius = 2;
// Half-size of the square searched around the first guess.
constexpr int kRefineReach = 16;

// Starting at -1 lets the first pixel considered win even when its disagreement is 0, so a search
// over a non-empty area yields a real position.
struct Pixel {
  int x = 0, y = 0, disagreement = -1;
};

// Keeps the first pixel of the largest disagreement among `count` pixels of
// row y from column first on.
void ConsiderRow(Pixel& best, int first, int y, int count, const RowImage& orientation) {
  std::array<int, 2 * kRefineReach + 1> values;
  for (int start = 0; start < count; start += int(values.size())) {
    const int n = std::min(count - start, int(values.size()));
    RowDisagreements(orientation, y, first + start, n, values.data());
    for (int i = 0; i < n; ++i)
      if (values[i] > best.disagreement) best = {first + start + i, y, values[i]};
  }
}

// The type is copied before it is cleared. As a block joins only once, a group cannot outgrow its
// array, which is as long as the block list.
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
  // The passes repeat until one adds nothing, since a block that joins late may bring an earlier
  // one in the list within reach.
  for (bool added = true; added;) {
    added = false;
    for (int k = 0; k < blocks.count; ++k) {
      SingularBlock& block = blocks.blocks[k];
      if (block.type == 0 || !NearListedPoint(kGroupRadius, block.row, block.column, group)) {
        continue;
      }
      // A block of another type still joins, so the whole mixed group is used up and its remains
      // cannot start a group of their own.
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
    for (int y = y0; y < y0 + kBlockSize; ++y) ConsiderRow(best, x0, y, kBlockSize, orientation);
  }
  // The centre is fixed here because best may move during the search. The square may run past the
  // image, where the disagreement is 0 and so cannot replace a best that is already 0 or more.
  const Pixel centre = best;
  for (int dy = -kRefineReach; dy <= kRefineReach; ++dy)
    ConsiderRow(best, centre.x - kRefineReach, centre.y + dy, 2 * kRefineReach + 1, orientation);
  return best;
}

}  // namespace

int OrientationDisagreement(int x, int y, const RowImage& orientation) {
  // This test must come before any pixel is read: it keeps the 5 x 5 window inside the image and
  // accepts coordinates outside it.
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

void RowDisagreements(const RowImage& orientation, int y, int first, int count, int* values) {
  const bool row_inside = y >= 2 && y <= orientation.height() - 3;
  const kernels::PointKernels& kernels = kernels::BestKernels().point;
  for (int i = 0; i < count;) {
    const int x = first + i;
    // The kernel runs only when all sixteen pixels are wanted and have full windows. For 33 pixels
    // from column 0 of an inner row, columns 0 and 1 go singly, 2 to 17 together, and the last 15
    // singly.
    if (row_inside && i + 16 <= count && x >= 2 && x + 15 <= orientation.width() - 3) {
      kernels.sixteen_disagreements(orientation.rows(), y, x, values + i);
      i += 16;
    } else {
      values[i] = OrientationDisagreement(x, y, orientation);
      ++i;
    }
  }
}

void BuildSingularList(SingularList& points, SingularBlockList& blocks,
                       const RowImage& orientation) {
  SingularList group;
  for (int first = 0; first < blocks.count; ++first) {
    if (blocks.blocks[first].type == 0) continue;
    // Read before GatherGroup, which sets the block's type to 0.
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
