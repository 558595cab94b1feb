#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "extract/extract_types.h"
#include "extract/frontend/block_orientation.h"
#include "extract/frontend/find_singular_blocks.h"
#include "extract/frontend/mark_weak_blocks.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Filled;

// Rows alternately 0 and `amplitude`: every pixel with terms adds 2 x
// amplitude to the vertical sum. Interior blocks hold 256 such pixels, the
// corner block 225 and the other blocks on the first row or column or the
// last row 240, so a block's energy depends on how many blocks its clipped
// neighbourhood averages over.
RowImage Stripes(int amplitude) {
  RowImage gray = Filled(0);
  for (int y = 1; y < kImageHeight; y += 2) std::fill_n(gray.Row(y), kImageWidth, amplitude);
  return gray;
}

TEST(BlockOrientation, NeighbourhoodsAreClippedAndWeakEnergyIsUnclear) {
  struct Case {
    int amplitude, bx, by, coherence;
  } cases[] = {
      // Corner: (225 + 240 + 240 + 256) x 40 / 4 = 9610 is above 8704; a mean
      // over 5 or more blocks would fall below it.
      {20, 0, 0, 0},
      // Edge: (225 + 4 x 240 + 2 x 256) x 40 / 6 = 9713; over 7 blocks 8325.
      {20, 1, 0, 0},
      {20, 16, 10, 0},
      // Interior: exactly 256 x 34 = 8704 is too weak; 256 x 36 is not.
      {17, 8, 10, 255},
      {18, 8, 10, 0},
  };
  for (const Case& c : cases) {
    BlockMap coherence = Filled(77, kBlockColumns, kBlockRows);
    BlockMap direction = Filled(77, kBlockColumns, kBlockRows);
    BlockOrientation(coherence, direction, Stripes(c.amplitude), {.energy_factor = 17},
                     zentrova_test::StageWorkspace());
    EXPECT_EQ(direction.At(c.bx, c.by), 0) << c.bx << "," << c.by;
    EXPECT_EQ(coherence.At(c.bx, c.by), c.coherence) << c.amplitude << ": " << c.bx << "," << c.by;
  }
}

TEST(BlockOrientation, UniformImageHasNoDirection) {
  BlockMap coherence = Filled(0, kBlockColumns, kBlockRows);
  BlockMap direction = Filled(0, kBlockColumns, kBlockRows);
  BlockOrientation(coherence, direction, Filled(200), {.energy_factor = 17},
                   zentrova_test::StageWorkspace());
  for (int by = 0; by < kBlockRows; ++by)
    for (int bx = 0; bx < kBlockColumns; ++bx) {
      EXPECT_EQ(direction.At(bx, by), kNoDirection);
      EXPECT_EQ(coherence.At(bx, by), 255);
    }
}

TEST(MarkWeakBlocks, FourClearNeighboursAreTooFew) {
  struct Case {
    int clear;  // clear blocks in the 3 x 3 around (2, 2), in raster order
    bool weak;
  } cases[] = {{4, true}, {5, false}, {9, false}, {0, true}};
  for (const Case& c : cases) {
    BlockMap coherence = Filled(255, 5, 5);
    for (int k = 0; k < c.clear; ++k) coherence.At(1 + k % 3, 1 + k / 3) = 206;
    BlockMap direction = Filled(30, 5, 5);
    MarkWeakBlocks(coherence, direction, {.limit = 207});
    EXPECT_EQ(direction.At(2, 2), c.weak ? kWeakBlock : 30) << c.clear;
  }
  // A corner's neighbourhood holds 4 blocks: it is weak even when all clear.
  BlockMap coherence = Filled(0, 5, 5);
  BlockMap direction = Filled(30, 5, 5);
  MarkWeakBlocks(coherence, direction, {.limit = 207});
  EXPECT_EQ(direction.At(0, 0), kWeakBlock);
  EXPECT_EQ(direction.At(1, 0), 30);  // 6 blocks
}

TEST(PoincareIndex, RisingFallingAndAmbiguousRings) {
  std::vector<int> rising, falling;
  for (int k = 0; k < 12; ++k) {
    rising.push_back(10 * k);
    falling.push_back((120 - 10 * k) % 120);
  }
  EXPECT_EQ(PoincareIndex(rising), 1);
  EXPECT_EQ(PoincareIndex(falling), -1);
  const std::vector<int> twice = {0, 30, 60, 90, 0, 30, 60, 90};
  EXPECT_EQ(PoincareIndex(twice), 2);
  const std::vector<int> steady = {40, 40, 41, 39, 40, 40, 40, 40};
  EXPECT_EQ(PoincareIndex(steady), 0);
  // A step of exactly 60 codes could go either way: the whole index is 0.
  const std::vector<int> ambiguous = {0, 15, 30, 90, 100, 110, 115, 118};
  EXPECT_EQ(PoincareIndex(ambiguous), 0);
}

// A block field turning by half a turn around the block (cx, cy): the code
// follows half the angle around it.
BlockMap TurningField(int cx, int cy, int sign) {
  BlockMap direction = Filled(0, kBlockColumns, kBlockRows);
  for (int by = 0; by < kBlockRows; ++by)
    for (int bx = 0; bx < kBlockColumns; ++bx) {
      const double degrees = std::atan2(by - cy, bx - cx) * 180 / M_PI;
      direction.At(bx, by) = uint8_t(int(std::lround(sign * degrees / 3 + 240)) % 120);
    }
  return direction;
}

TEST(FindSingularBlocks, ListsBlocksAroundAHalfTurn) {
  for (int sign : {1, -1}) {
    SingularBlockList list;
    list.count = 99;
    FindSingularBlocks(list, TurningField(8, 10, sign));
    ASSERT_GT(list.count, 0);
    bool centre = false;
    for (int k = 0; k < list.count; ++k) {
      const SingularBlock& b = list.blocks[k];
      EXPECT_EQ(b.direction, -1);
      EXPECT_EQ(b.type, sign);
      EXPECT_LE(std::abs(b.column - 8) + std::abs(b.row - 10), 2);
      centre = centre || (b.column == 8 && b.row == 10);
      if (k > 0) {  // block rows outer, columns inner
        const SingularBlock& a = list.blocks[k - 1];
        EXPECT_TRUE(a.row < b.row || (a.row == b.row && a.column < b.column));
      }
    }
    EXPECT_TRUE(centre);
  }
}

TEST(FindSingularBlocks, SkipsWeakRingsAndTheOuterBlocks) {
  // One weak block on the outer ring of the centre hides it.
  BlockMap field = TurningField(8, 10, 1);
  field.At(10, 10) = kWeakBlock;
  SingularBlockList list;
  FindSingularBlocks(list, field);
  for (int k = 0; k < list.count; ++k)
    EXPECT_FALSE(list.blocks[k].column == 8 && list.blocks[k].row == 10);
  // A turn centred in the outermost blocks is never listed there.
  FindSingularBlocks(list, TurningField(1, 1, 1));
  for (int k = 0; k < list.count; ++k) {
    EXPECT_GE(list.blocks[k].column, 2);
    EXPECT_GE(list.blocks[k].row, 2);
  }
  FindSingularBlocks(list, Filled(40, kBlockColumns, kBlockRows));
  EXPECT_EQ(list.count, 0);
}

}  // namespace
}  // namespace zentrova
