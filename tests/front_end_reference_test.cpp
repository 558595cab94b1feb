// The window stages of the front end against plain reference computations:
// every window sum taken afresh from summed-area tables, every estimate
// worked out from the stated arithmetic, on random images and on real prints.
// The stages must agree bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "enhance_test_support.h"
#include "extract/extract_types.h"
#include "extract/frontend/block_orientation.h"
#include "extract/frontend/mark_saturated_border.h"
#include "extract/frontend/normalize_contrast.h"
#include "extract/frontend/pixel_orientation.h"
#include "extract/frontend/segment_by_coherence.h"
#include "image/neighbourhood_filters.h"
#include "rectangle_sums.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::RandomImage;
using zentrova_test::RectangleSums;

// Term t (horizontal, first diagonal, vertical, second diagonal) at (x, y);
// the border has none.
int64_t Term(const RowImage& g, int t, int x, int y) {
  if (x < 1 || y < 1 || x > g.width() - 2 || y > g.height() - 2) return 0;
  static constexpr int kDx[4] = {1, 1, 0, -1}, kDy[4] = {0, 1, 1, 1};
  const int v = g.At(x, y);
  // Magnitudes are added, so opposite slopes do not cancel: v = 10 between neighbours 7 and 15
  // gives 3 + 5 = 8. No term exceeds 510.
  return std::abs(v - g.At(x - kDx[t], y - kDy[t])) + std::abs(v - g.At(x + kDx[t], y + kDy[t]));
}

// One summed-area table per direction, built from the gray levels at construction. That lets
// ReferencePixelOrientation overwrite its gray image while later windows still sum the original
// values.
struct TermSums {
  std::vector<RectangleSums> terms;
  explicit TermSums(const RowImage& g) {
    for (int t = 0; t < 4; ++t)
      terms.emplace_back(g.width(), g.height(), [&](int x, int y) { return Term(g, t, x, y); });
  }
};

// Direction code and coherence of four energies E(0), E(30), E(60), E(90).
struct Estimate {
  // The code runs from 0 to 119 and wraps around, with 127 for no direction; coherence runs from 0
  // for a clear direction to 255 for none.
  int code, coherence;
  int64_t largest;
};
// Picks the two neighbouring directions with the least energy and interpolates between them.
// Energies {100, 60, 80, 120} give pair sums 140, 200, 220 and 160, so the base is 45; q is 80 *
// 15 / -120 = -10, the code 35 and the coherence 255 * 50 / 130 = 98.
Estimate EstimateFrom(const int64_t e[4]) {
  // Pair sums in the order tried: intervals 30-60, 60-90, 90-0, 0-30.
  const int bases[4] = {45, 75, 105, 15};
  int base = 45;
  int64_t best = e[1] + e[2];
  for (int k = 1; k < 4; ++k) {
    const int low = (bases[k] - 15) / 30;
    // The strict comparison keeps the earlier pair on a tie, so the order of bases is part of the
    // result. Base 105 pairs E(90) with E(0), hence the wrap.
    if (e[low] + e[(low + 1) % 4] < best) best = e[low] + e[(low + 1) % 4], base = bases[k];
  }
  const int low = (base - 15) / 30;
  const int64_t e1 = e[low], e2 = e[(low + 1) % 4], e3 = e[(low + 2) % 4], e4 = e[(low + 3) % 4];
  const int64_t largest = std::max({e1, e2, e3, e4});
  // No energy exceeds the largest, so den is negative, or 0 exactly when all four are equal; that
  // case must leave before the division below.
  const int64_t den = e1 + e2 + e3 + e4 - 4 * largest;
  if (den == 0) return {127, 255, largest};
  // Since e1 + e2 is the smallest pair sum, e3 is at least e1 and e4 at least e2, which keeps q
  // within -15 to 15.
  const int64_t q = (3 * e3 + e2 - 3 * e4 - e1) * 15 / den;
  const int code = int(base + q) % 120;
  const int64_t lo = e2 < e1 ? e2 : e1, hi = e2 < e1 ? e4 : e3;
  // The correction is half of hi - lo when q is 0, midway between two measured directions, and
  // falls to 0 when q is 15 or -15, right on one of them.
  const int64_t m = (15 - std::abs(q)) * (hi - lo) / 30;
  // hi2 can be 0 even though den is not: energies {5, 0, 5, 0} give lo = hi = 0, so the division
  // needs its own guard.
  const int64_t lo2 = m > lo ? 0 : lo - m, hi2 = hi + m;
  return {code, hi2 == 0 ? 255 : int(255 * lo2 / hi2), largest};
}

// Pixel directions, coherence and anisotropy, each window summed afresh.
void ReferencePixelOrientation(RowImage& gray, RowImage& orientation, int half,
                               std::vector<uint8_t>& anisotropy) {
  const TermSums sums(gray);
  for (int y = 0; y < gray.height(); ++y) {
    for (int x = 0; x < gray.width(); ++x) {
      int64_t d[4];
      for (int t = 0; t < 4; ++t) d[t] = sums.terms[t].Sum(x - half, y - half, x + half, y + half);
      // Multiplying before dividing fixes the rounding: a diagonal sum of 150 gives 10650 / 100 =
      // 106. The factor is close to 1 / sqrt(2), which offsets the longer diagonal step.
      const int64_t e[4] = {d[0], 71 * d[1] / 100, d[2], 71 * d[3] / 100};
      const int64_t m = (e[0] + e[1] + e[2] + e[3]) / 4;
      const int64_t dev =
          std::abs(m - e[0]) + std::abs(m - e[1]) + std::abs(m - e[2]) + std::abs(m - e[3]);
      // The division by 4 truncates before the multiplication, and that order must stay for a
      // bit-exact match. Energies {100, 60, 80, 120} have m = 90 and dev = 80, so t = 3200 and the
      // anisotropy is 35.
      const int64_t t = dev / 4 * 160;
      anisotropy[size_t(y) * gray.width() + x] =
          uint8_t(m >= 1 ? std::min<int64_t>(63, t / m) : (t >= 1 ? 63 : 0));
      const Estimate est = EstimateFrom(e);
      orientation.At(x, y) = uint8_t((orientation.At(x, y) & kBackgroundBit) | est.code);
      // The gray image turns into the coherence map here; a window with little energy gets 255,
      // the same as one without direction.
      gray.At(x, y) = uint8_t(est.largest <= 31250 ? 255 : est.coherence);
    }
  }
}

void ReferenceBlockOrientation(BlockMap& coherence, BlockMap& direction, const RowImage& gray,
                               int energy_factor) {
  const int columns = direction.width(), rows = direction.height();
  // Four direction sums per block, kept side by side. Only whole blocks count: a 61 x 47 image has
  // 3 x 2 of them, and the pixels to the right and below add no terms.
  std::vector<int64_t> block(size_t(columns) * rows * 4);
  for (int by = 0; by < rows; ++by)
    for (int bx = 0; bx < columns; ++bx)
      for (int y = 16 * by; y < 16 * by + 16; ++y)
        for (int x = 16 * bx; x < 16 * bx + 16; ++x)
          for (int t = 0; t < 4; ++t)
            block[(size_t(by) * columns + bx) * 4 + t] += Term(gray, t, x, y);
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      int64_t d[4] = {}, n = 0;
      for (int y = by - 1; y <= by + 1; ++y)
        for (int x = bx - 1; x <= bx + 1; ++x) {
          // Neighbours outside the map are skipped and left out of n, so a corner block of a
          // larger map averages 4 blocks instead of 9.
          if (x < 0 || y < 0 || x >= columns || y >= rows) continue;
          for (int t = 0; t < 4; ++t) d[t] += block[(size_t(y) * columns + x) * 4 + t];
          ++n;
        }
      // A single division by 100 * n, not two in a row: a diagonal sum of 107 over 9 blocks gives
      // 7597 / 900 = 8, while dividing by 9 first would give 7.
      const int64_t e[4] = {d[0] / n, d[1] * 71 / (100 * n), d[2] / n, d[3] * 71 / (100 * n)};
      const Estimate est = EstimateFrom(e);
      direction.At(bx, by) = uint8_t(est.code);
      coherence.At(bx, by) = uint8_t(est.largest <= energy_factor * 512 ? 255 : est.coherence);
    }
  }
}

// Stretches each source pixel over the local mean plus or minus the average deviation around it
// and writes the result over local_mean. Returns 1 as long as flat pixels make up no more than 35
// percent.
int ReferenceNormalizeContrast(RowImage& local_mean, const RowImage& source, int half) {
  const RowImage mean = Copy(local_mean);
  const RectangleSums deviation(mean.width(), mean.height(), [&](int x, int y) {
    return std::abs(mean.At(x, y) - source.At(x, y));
  });
  // Counts the window pixels that lie inside the image, so border windows are averaged over what
  // they really cover.
  const RectangleSums inside(mean.width(), mean.height(), [](int, int) { return 1; });
  int64_t flat = 0;
  for (int y = 0; y < mean.height(); ++y) {
    for (int x = 0; x < mean.width(); ++x) {
      const int g = int(deviation.Sum(x - half, y - half, x + half, y + half) /
                        inside.Sum(x - half, y - half, x + half, y + half));
      const int v = mean.At(x, y), s = source.At(x, y);
      const int lo = std::max(v - g, 0), hi = std::min(v + g, 255);
      // With v = 100, g = 4 spans 96 to 104 and is flat; g = 5 spans 95 to 105, so s = 98 becomes
      // 3 * 255 / 10 = 76.
      if (hi - lo <= 8) {
        ++flat;
        local_mean.At(x, y) = uint8_t(s);
      } else {
        local_mean.At(x, y) = uint8_t(s <= lo ? 0 : s >= hi ? 255 : (s - lo) * 255 / (hi - lo));
      }
    }
  }
  return 100 * flat <= 35 * int64_t{mean.width()} * mean.height();
}

void ReferenceSegmentByCoherence(const RowImage& coherence, RowImage& orientation,
                                 const SingularList& points, int half, int limit) {
  const RectangleSums clear(coherence.width(), coherence.height(),
                            [&](int x, int y) { return coherence.At(x, y) < limit; });
  for (int y = 0; y < coherence.height(); ++y) {
    for (int x = 0; x < coherence.width(); ++x) {
      // For half = 16 the full window has 1089 pixels, so it takes 545 clear ones to spare a
      // pixel. The bar is not lowered at the edges, where part of the window falls outside.
      if (clear.Sum(x - half, y - half, x + half, y + half) > (2 * half + 1) * (2 * half + 1) / 2)
        continue;
      bool near = false;
      for (int i = 0; i < points.count; ++i) {
        const int dx = points.points[i].x - x, dy = points.points[i].y - y;
        near = near || dx * dx + dy * dy < 16 * 16;
      }
      // The bit is only ever added, so a pixel marked before this stage stays background.
      if (!near) orientation.At(x, y) |= kBackgroundBit;
    }
  }
}

// A failed ASSERT leaves only this helper; the calling check goes on to its next comparison.
void ExpectSameImage(const RowImage& actual, const RowImage& expected, const char* what) {
  ASSERT_EQ(actual.width(), expected.width());
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      ASSERT_EQ(actual.At(x, y), expected.At(x, y)) << what << " at " << x << "," << y;
}

void CheckPixelOrientation(const RowImage& gray, const RowImage& orientation, int half) {
  RowImage coherence = Copy(gray), expected_coherence = Copy(gray);
  RowImage codes = Copy(orientation), expected_codes = Copy(orientation);
  const size_t size = size_t(gray.width()) * gray.height();
  // 99 lies above the anisotropy maximum of 63, so a pixel the stage forgets to write shows up as
  // a difference.
  std::vector<uint8_t> anisotropy(size, 99), expected_anisotropy(size, 99);
  PixelOrientation(coherence, codes, {.half = half}, anisotropy.data(),
                   zentrova_test::StageWorkspace());
  ReferencePixelOrientation(expected_coherence, expected_codes, half, expected_anisotropy);
  ExpectSameImage(codes, expected_codes, "code");
  ExpectSameImage(coherence, expected_coherence, "coherence");
  ASSERT_EQ(anisotropy, expected_anisotropy);
}

void CheckBlockOrientation(const RowImage& gray, int energy_factor) {
  const int columns = gray.width() / 16, rows = gray.height() / 16;
  BlockMap coherence = *NewZeroRowImage(columns, rows), direction = Copy(coherence);
  BlockMap expected_coherence = Copy(coherence), expected_direction = Copy(coherence);
  BlockOrientation(coherence, direction, gray, {.energy_factor = energy_factor},
                   zentrova_test::StageWorkspace());
  ReferenceBlockOrientation(expected_coherence, expected_direction, gray, energy_factor);
  ExpectSameImage(direction, expected_direction, "block direction");
  ExpectSameImage(coherence, expected_coherence, "block coherence");
}

void CheckNormalizeContrast(const RowImage& local_mean, const RowImage& source, int half) {
  RowImage actual = Copy(local_mean), expected = Copy(local_mean);
  const int result =
      NormalizeContrast(actual, source, {.half = half}, zentrova_test::StageWorkspace());
  ASSERT_EQ(result, ReferenceNormalizeContrast(expected, source, half));
  ExpectSameImage(actual, expected, "normalized");
}

void CheckSegmentByCoherence(const RowImage& coherence, const RowImage& orientation,
                             const SingularList& points) {
  RowImage actual = Copy(orientation), expected = Copy(orientation);
  SegmentByCoherence(coherence, actual, points, {.half = 16, .limit = 196},
                     zentrova_test::StageWorkspace());
  ReferenceSegmentByCoherence(coherence, expected, points, 16, 196);
  ExpectSameImage(actual, expected, "segmented");
}

// Random gray levels, narrow ranges (weak energies, flat pixels) and sizes
// below, near and beyond the window sizes.
TEST(FrontEndReference, WindowStagesMatchOnRandomImages) {
  struct Case {
    int width, height, lo, hi;
  } cases[] = {{280, 320, 0, 255}, {61, 47, 100, 104}, {37, 80, 0, 255}, {17, 16, 60, 80},
               {5, 3, 0, 255},     {90, 70, 120, 128}, {1, 1, 0, 255}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const RowImage gray = RandomImage(c.width, c.height, seed++, c.lo, c.hi);
    const RowImage other = RandomImage(c.width, c.height, seed++, c.lo, c.hi);
    const RowImage orientation = zentrova_test::RandomOrientation(c.width, c.height, seed++);
    CheckPixelOrientation(gray, orientation, 12);
    // A 5 x 5 window sums to at most 25 * 510 = 12750, below the 31250 floor, so coherence is 255
    // throughout and this run exercises the codes and the anisotropy.
    CheckPixelOrientation(gray, orientation, 2);
    if (c.width >= 16 && c.height >= 16) {
      CheckBlockOrientation(gray, 17);
      CheckBlockOrientation(gray, 0);
    }
    CheckNormalizeContrast(gray, other, 32);
    CheckNormalizeContrast(gray, other, 3);
    SingularList points;
    points.count = 2;
    points.points[0] = {int16_t(c.width / 2), int16_t(c.height / 3), 0, 1};
    // This point lies outside the image yet still protects pixels near the lower left corner: (0,
    // height - 1) is 5 away both ways, and 50 < 256.
    points.points[1] = {-5, int16_t(c.height + 4), 0, -1};
    const RowImage coherence = RandomImage(c.width, c.height, seed++, 150, 240);
    CheckSegmentByCoherence(coherence, orientation, points);
  }
}

// Each stage on the image the extraction hands it, for one print of each set.
TEST(FrontEndReference, WindowStagesMatchOnRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  for (const char* set : zentrova_test::kDataSets) {
    SCOPED_TRACE(set);
    const auto print = zentrova_test::LoadPrint(set, "102_3");
    ASSERT_TRUE(print);
    RowImage gray = *NewRowImage(kImageWidth, kImageHeight);
    LoadRowImage(gray, print->pixels.data());
    RowImage scratch = Copy(gray);
    RowImage orientation = zentrova_test::Filled(0);
    MarkSaturatedBorder(scratch, orientation, {.reach = 32});
    BoxMean(scratch, 4, zentrova_test::StageWorkspace());
    // The checks work on copies, so each one runs before its stage changes scratch, and scratch
    // then moves on as the next stage's input.
    CheckNormalizeContrast(scratch, gray, 32);
    NormalizeContrast(scratch, gray, {.half = 32}, zentrova_test::StageWorkspace());
    Mean3x3(scratch, zentrova_test::StageWorkspace());
    // Has to come before the PixelOrientation call below, which replaces the gray levels in
    // scratch with the coherence that the segmentation check needs.
    CheckBlockOrientation(scratch, 17);
    CheckPixelOrientation(scratch, orientation, 12);
    std::vector<uint8_t> anisotropy(size_t(kImageWidth) * kImageHeight);
    PixelOrientation(scratch, orientation, {.half = 12}, anisotropy.data(),
                     zentrova_test::StageWorkspace());
    SingularList points;
    points.count = 1;
    points.points[0] = {140, 160, 0, 1};
    CheckSegmentByCoherence(scratch, orientation, points);
  }
}

}  // namespace
}  // namespace zentrova
