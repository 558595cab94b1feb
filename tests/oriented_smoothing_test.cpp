/*
 * Tests smoothing along a direction from the bottom up, so that each layer can serve as the
 * reference for the next. The kernel table is compared with the rule that builds it, with a few
 * rows written out, and with general properties of its shape. The means are then checked at the
 * border and between their interior and clipped forms. Last, SmoothAlongOrientation must give for
 * a whole image what OrientedMean gives pixel by pixel on a copy taken beforehand.
 */
#include <cstdint>
#include <vector>

#include "../tools/direction_kernel_rule.h"
#include "enhance_test_support.h"
#include "extract/enhance/oriented_mean.h"
#include "extract/enhance/smooth_along_orientation.h"
#include "image/direction_kernels.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::RandomImage;
using zentrova_test::RandomOrientation;

TEST(DirectionKernels, TableIsTheBarSamplingRule) {
  for (int code = 0; code < kDirectionCodes; ++code) {
    const zentrova_tools::BuiltKernel rule = zentrova_tools::BuildKernel(code);
    // The table stores half of each kernel, which can stand for the whole only if the rule's
    // kernel is symmetric about its centre.
    ASSERT_TRUE(rule.symmetric && !rule.overflow) << code;
    const DirectionKernel table = KernelForCode(code);
    EXPECT_EQ(table.centre, rule.centre) << code;
    ASSERT_EQ(table.taps, rule.taps) << code;
    // Runs over all slots rather than the used ones, so the unused tail must agree with the rule
    // as well.
    for (int i = 0; i < kMaxKernelTaps; ++i) {
      EXPECT_EQ(table.dy[i], rule.tap[i].dy) << code << " slot " << i;
      EXPECT_EQ(table.dx[i], rule.tap[i].dx) << code << " slot " << i;
      EXPECT_EQ(table.weight[i], rule.tap[i].weight) << code << " slot " << i;
    }
  }
}

// Lists the stored half of a kernel in table order; each tap also stands for its mirror image at
// (-dy, -dx).
struct TellingRow {
  int code;
  int centre;
  std::vector<std::array<int, 3>> taps;  // dy, dx, weight
};

TEST(DirectionKernels, TellingRows) {
  // Code 0 runs along the row and code 60 along the column, with equal weights. Code 30 lies on
  // the diagonal dy = dx, so swapping dy and dx leaves its taps unchanged. Code 1 shows a slight
  // tilt, where weight moves over to the row above.
  const TellingRow rows[] = {
      {0, 10201, {{0, -5, 10201}, {0, -4, 10201}, {0, -3, 10201}, {0, -2, 10201}, {0, -1, 10201}}},
      {1,
       10139,
       {{-1, -5, 1317},
        {-1, -4, 1071},
        {-1, -3, 803},
        {-1, -2, 533},
        {-1, -1, 270},
        {-1, 0, 32},
        {0, -6, 24},
        {0, -5, 8848},
        {0, -4, 9133},
        {0, -3, 9400},
        {0, -2, 9671},
        {0, -1, 9934}}},
      {30,
       9343,
       {{-4, -4, 3106},
        {-4, -3, 2550},
        {-3, -4, 2550},
        {-3, -3, 9242},
        {-3, -2, 2550},
        {-2, -3, 2550},
        {-2, -2, 9343},
        {-2, -1, 2550},
        {-1, -2, 2550},
        {-1, -1, 9343},
        {-1, 0, 2550},
        {0, -1, 2550}}},
      {60, 10201, {{-5, 0, 10201}, {-4, 0, 10201}, {-3, 0, 10201}, {-2, 0, 10201}, {-1, 0, 10201}}},
  };
  for (const TellingRow& row : rows) {
    const DirectionKernel k = KernelForCode(row.code);
    EXPECT_EQ(k.centre, row.centre) << row.code;
    // Must stop the test on a mismatch, since the loop below indexes row.taps by the table's
    // count.
    ASSERT_EQ(k.taps, int(row.taps.size())) << row.code;
    for (int i = 0; i < k.taps; ++i) {
      EXPECT_EQ(k.dy[i], row.taps[i][0]) << row.code << " tap " << i;
      EXPECT_EQ(k.dx[i], row.taps[i][1]) << row.code << " tap " << i;
      EXPECT_EQ(k.weight[i], row.taps[i][2]) << row.code << " tap " << i;
    }
  }
}

TEST(DirectionKernels, ShapeOfEveryKernel) {
  for (int code = 0; code < kDirectionCodes; ++code) {
    const DirectionKernel k = KernelForCode(code);
    // The exceptions lie in mirrored positions around the axes and diagonals: 7 steps from 0 and
    // 60 there are 11 taps, 7 steps from 30 and 90 exactly 15.
    int expected_taps_low = 12, expected_taps_high = 15;
    if (code == 0 || code == 60) expected_taps_low = expected_taps_high = 5;
    if (code == 7 || code == 53 || code == 67 || code == 113)
      expected_taps_low = expected_taps_high = 11;
    if (code == 23 || code == 37 || code == 83 || code == 97) expected_taps_low = 15;
    EXPECT_GE(k.taps, expected_taps_low) << code;
    EXPECT_LE(k.taps, expected_taps_high) << code;

    EXPECT_GE(k.centre, 9323) << code;
    EXPECT_LE(k.centre, 10201) << code;
    const bool lowest = code == 29 || code == 31 || code == 89 || code == 91;
    // Comparing the two truths checks both directions: these four codes have the lowest centre
    // weight, and no other code does.
    EXPECT_EQ(k.centre == 9323, lowest) << code;
    if (code == 30 || code == 90) {
      EXPECT_EQ(k.centre, 9343);
    }

    int32_t sum = k.centre;
    // Positions must rise strictly, which also rules out a tap listed twice. For code 30 they
    // begin -404, -403, -304.
    int previous = -1000;  // raster position dy * 100 + dx
    for (int i = 0; i < kMaxKernelTaps; ++i) {
      if (i >= k.taps) {
        EXPECT_EQ(k.dy[i] | k.dx[i] | k.weight[i], 0) << code << " slot " << i;
        continue;
      }
      // A stored tap comes before the centre in raster order, so no tap is the mirror of another
      // and none is the centre itself.
      EXPECT_TRUE(k.dy[i] < 0 || (k.dy[i] == 0 && k.dx[i] < 0)) << code << " tap " << i;
      EXPECT_LE(std::abs(k.dy[i]), kMaxKernelReach);
      EXPECT_LE(std::abs(k.dx[i]), kMaxKernelReach);
      EXPECT_GT(k.weight[i], 0);
      EXPECT_GT(k.dy[i] * 100 + k.dx[i], previous) << code << " tap " << i;
      previous = k.dy[i] * 100 + k.dx[i];
      // Counted twice for the mirrored tap, while the centre counts once. Code 0 gives 10201 + 2 *
      // 51005 = 112211, and code 1 gives 10139 + 2 * 51036, the same total.
      sum += 2 * k.weight[i];
    }
    EXPECT_EQ(sum, kKernelWeightSum) << code;
  }
}

TEST(OrientedMean, InteriorAndClippedFormsAgree) {
  const RowImage image = RandomImage(31, 27, 7);
  for (int code = 0; code <= kNoDirection; ++code) {
    // Skips the values between the last kernel code and kNoDirection, which have no kernel.
    if (code >= kDirectionCodes && code != kNoDirection) continue;
    // The interior form is given no image size and cannot clip, so it may be called only where the
    // full reach fits on all sides.
    for (int y = kMaxKernelReach; y < image.height() - kMaxKernelReach; ++y) {
      for (int x = kMaxKernelReach; x < image.width() - kMaxKernelReach; ++x) {
        ASSERT_EQ(OrientedMeanInterior(image.rows(), x, y, code),
                  OrientedMeanClipped(image.rows(), image.width(), image.height(), x, y, code))
            << "code " << code << " at " << x << "," << y;
      }
    }
  }
}

TEST(OrientedMean, ClippedWindowsAtTheBorder) {
  auto image = RandomImage(20, 16, 11);
  // No direction: the mean of the pixels that lie inside (4 in a corner, 6 on
  // an edge).
  const int corner = (image.At(0, 0) + image.At(1, 0) + image.At(0, 1) + image.At(1, 1)) / 4;
  EXPECT_EQ(OrientedMean(image, 0, 0, kNoDirection), corner);
  int edge = 0;
  for (int y = 4; y <= 6; ++y) edge += image.At(19, y) + image.At(18, y);
  EXPECT_EQ(OrientedMean(image, 19, 5, kNoDirection), edge / 6);

  // Code 0 at column 2: the centre and columns 3..7 and 0..1 of the row.
  int32_t sum = 0;
  for (int x = 0; x <= 7; ++x) sum += 10201 * image.At(x, 8);
  // The divisor is the weight that fell inside the image, 8 of the 11 equal weights, and not
  // kKernelWeightSum.
  EXPECT_EQ(OrientedMean(image, 2, 8, 0), sum / (8 * 10201));

  // A uniform image stays uniform, wherever the kernel is cut.
  const RowImage flat = zentrova_test::Filled(77, 13, 13);
  // The weighted sum is 77 times the weight used, so the division is exact. Dividing by the full
  // weight would darken the border: code 0 at column 0 keeps 6 of 11 weights and would give 42.
  for (int code : {0, 1, 23, 30, 59, 97, int(kNoDirection)})
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(OrientedMean(flat, x, y, code), 77);
}

TEST(SmoothAlongOrientation, EveryValueComesFromTheImageBeforeThePass) {
  // Sizes: ordinary, the smallest the pipeline sees, smaller than any kernel,
  // and wider than the row copies' fixed pitch.
  for (auto [width, height] :
       {std::pair{40, 36}, std::pair{13, 13}, std::pair{7, 5}, std::pair{330, 14}}) {
    RowImage gray = RandomImage(width, height, 3);
    const RowImage orientation = RandomOrientation(width, height, 5);
    const RowImage before = Copy(gray);
    SmoothAlongOrientation(orientation, gray, zentrova_test::StageWorkspace());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Background pixels must come through unchanged. For the others the mask strips the
        // background bit, leaving the code that selects the kernel.
        const int expected = zentrova_test::IsBackground(orientation, x, y)
                                 ? before.At(x, y)
                                 : OrientedMean(before, x, y, orientation.At(x, y) & kCodeMask);
        ASSERT_EQ(gray.At(x, y), expected) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zentrova
