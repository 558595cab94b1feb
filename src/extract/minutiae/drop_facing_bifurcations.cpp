/*
 * Marks pairs of bifurcations that face each other along a connecting branch. Entries are only
 * marked, not removed, so indices stay valid during the nested scan. The angle test comes first,
 * and branches are traced only for pairs that pass it.
 */
#include "extract/minutiae/drop_facing_bifurcations.h"

#include "extract/minutiae/bifurcation_direction.h"
#include "extract/minutiae/detect_minutiae.h"
#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kFacingTolerance = 28;

int EndDistance(const BifurcationBranches& branches, int p, int q) {
  const int64_t dx = branches.ends[p].x - branches.ends[q].x;
  const int64_t dy = branches.ends[p].y - branches.ends[q].y;
  return IntSqrt(dx * dx + dy * dy);
}

bool IsLiveBifurcation(const MinutiaEntry& m) {
  return MinutiaKind(m) == kKindBifurcation && m.direction >= 0;
}

}  // namespace

int JoinedOnArm(RowImage& skeleton, SkeletonPoint first, SkeletonPoint second) {
  const BifurcationBranches branches = TraceBifurcationBranches(skeleton, first, second);
  // A failed trace counts as joined, so the pair is dropped.
  if (branches.failed) return 1;
  if (branches.branch_at_target < 0) return 0;
  // The two branches whose ends lie closest are the arms; the third is the stem.
  int arm_a = 1, arm_b = 2;
  // Whole-pixel distances can tie; the strict comparisons then keep the earlier choice, with ends
  // 1 and 2 tried first.
  int closest = EndDistance(branches, 1, 2);
  const int e01 = EndDistance(branches, 0, 1);
  if (e01 < closest) {
    arm_a = 0;
    arm_b = 1;
    closest = e01;
  }
  if (EndDistance(branches, 0, 2) < closest) {
    arm_a = 0;
    arm_b = 2;
  }
  return branches.branch_at_target == arm_a || branches.branch_at_target == arm_b ? 1 : 0;
}

void DropFacingBifurcations(MinutiaList& list, RowImage& skeleton) {
  const int count = ListedCount(list);
  for (int i = 0; i < count; ++i) {
    if (!IsLiveBifurcation(list.entries[i])) continue;
    // Saved because a match overwrites the entry's direction, while the inner scan goes on and can
    // still drop further partners of i.
    const int a = list.entries[i].direction;
    const SkeletonPoint first{list.entries[i].x, list.entries[i].y};
    for (int j = 0; j < count; ++j) {
      MinutiaEntry& other = list.entries[j];
      if (j == i || !IsLiveBifurcation(other)) continue;
      const int f = DegreeDifference(a, other.direction);
      // Folds both ways round: a difference of 190 or of 170 is 10 off opposite.
      const int off_opposite = f > 180 ? f - 180 : 180 - f;
      if (off_opposite > kFacingTolerance) continue;
      if (JoinedOnArm(skeleton, first, {other.x, other.y}) == 1) {
        list.entries[i].direction = kDroppedMinutia;
        other.direction = kDroppedMinutia;
      }
    }
  }
}

}  // namespace zentrova
