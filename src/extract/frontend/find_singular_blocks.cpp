/*
 * Finds the blocks around which the direction field makes at least one net half turn.
 * FindSingularBlocks reads two closed rings of codes around a block with ReadRing and lets
 * PoincareIndex add up the signed steps along each. The rings must be listed in the same
 * rotational sense, or their signs could not be compared.
 */
#include "extract/frontend/find_singular_blocks.h"

#include <array>
#include <cstdlib>

#include "extract/frontend/mark_weak_blocks.h"

namespace zentrova {
namespace {

struct Offset {
  int dx, dy;
};

// Clockwise on the screen, from the upper left.
constexpr std::array<Offset, 8> kInnerRing = {
    {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}}};
constexpr std::array<Offset, 12> kOuterRing = {{{-1, -2},
                                                {0, -2},
                                                {1, -2},
                                                {2, -1},
                                                {2, 0},
                                                {2, 1},
                                                {1, 2},
                                                {0, 2},
                                                {-1, 2},
                                                {-2, 1},
                                                {-2, 0},
                                                {-2, -1}}};

// Distance between two codes over the doubled half turn (0..240).
int CodeDistance(int a, int b) {
  const int c = std::abs(b - a);
  return c > 120 ? 240 - c : c;
}

// Reads the ring's codes; false when one of its blocks is weak.
template <size_t N>
bool ReadRing(const BlockMap& direction, int bx, int by, const std::array<Offset, N>& offsets,
              std::array<int, N>& codes) {
  for (size_t k = 0; k < N; ++k) {
    codes[k] = direction.At(bx + offsets[k].dx, by + offsets[k].dy);
    if (codes[k] == kWeakBlock) return false;
  }
  return true;
}

}  // namespace

// A code and the code plus 120 mean the same undirected line, so each step takes whichever lies
// nearer to the previous choice. The ring 0, 30, 60, 90 starts from 90 and is read as 120, 150,
// 180, 210: four steps of 30 make 120, index 1. The ring must not be empty.
int PoincareIndex(std::span<const int> ring) {
  int a = ring.back();
  int total = 0;
  for (int b : ring) {
    const int c = CodeDistance(a, b);
    const int raised = CodeDistance(a, b + 120);
    // Both readings are equally near at a difference of 60, so the sense of turning is undecided
    // and the ring counts as not turning.
    if (c == raised) return 0;
    if (raised < c) b += 120;
    int step = b - a;
    // Takes the short way round the circle of 240: from 230 to 5 the raw step of -225 becomes 15.
    if (step > 120) step -= 240;
    if (step < -120) step += 240;
    total += step;
    a = b;
  }
  return total / 120;
}

void FindSingularBlocks(SingularBlockList& list, const BlockMap& direction) {
  list.count = 0;
  std::array<int, kInnerRing.size()> inner;
  std::array<int, kOuterRing.size()> outer;
  // The margin of two blocks keeps the outer ring inside the grid.
  for (int by = 2; by <= direction.height() - 3; ++by) {
    for (int bx = 2; bx <= direction.width() - 3; ++bx) {
      if (!ReadRing(direction, bx, by, kInnerRing, inner) ||
          !ReadRing(direction, bx, by, kOuterRing, outer)) {
        continue;
      }
      const int d = PoincareIndex(inner);
      const int e = PoincareIndex(outer);
      // The rings may differ in size of turn but not in sign. The outer index is stored as the
      // type and is non-zero here, as BuildSingularList takes 0 for a block already grouped.
      if (e == 0 || !(d == e || d * e > 0)) continue;
      if (list.count >= static_cast<int>(list.blocks.size())) return;
      list.blocks[list.count++] = {static_cast<int16_t>(bx), static_cast<int16_t>(by), -1,
                                   static_cast<int16_t>(e)};
    }
  }
}

}  // namespace zentrova
