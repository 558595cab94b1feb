// The ridge-enhancement stages, run in the extraction's order with its
// parameters, against plain reference computations: window sums from summed
// area tables instead of sliding sums, every oriented mean checked cell by
// cell, every stage working from a whole copy of its input. Run on real prints
// with their pixel orientation field and on a random image, so that every
// direction code, every smoothing level and the image border all occur.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enhance_test_support.h"
#include "extract/enhance/binarize_by_density.h"
#include "extract/enhance/binarize_local_mean.h"
#include "extract/enhance/difference_orientation.h"
#include "extract/enhance/refresh_orientation.h"
#include "extract/enhance/resmooth_binary.h"
#include "extract/enhance/ridge_density_map.h"
#include "extract/enhance/smooth_along_orientation.h"
#include "extract/enhance/smooth_by_level.h"
#include "extract/frontend/pixel_orientation.h"
#include "image/direction_kernels.h"
#include "image/neighbourhood_filters.h"
#include "rectangle_sums.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::IsBackground;
using zentrova_test::OnePoint;
using zentrova_test::RectangleSums;

// The oriented mean, every cell checked against the image.
int ReferenceOrientedMean(const RowImage& image, int x, int y, int code) {
  // Cells outside the image add neither value nor weight, so at the border the mean is taken over
  // the weights that remain instead of being pulled towards black.
  int64_t sum = 0, total = 0;
  const auto add = [&](int cx, int cy, int weight) {
    if (!image.Contains(cx, cy)) return;
    sum += int64_t{weight} * image.At(cx, cy);
    total += weight;
  };
  // Codes without a direction take the plain 3x3 mean, which shrinks to four cells in a corner.
  if (code >= kDirectionCodes) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) add(x + dx, y + dy, 1);
  } else {
    // The kernel lists one side only. Each tap is added at its offset and at the mirrored one,
    // while the centre is added once.
    const DirectionKernel k = KernelForCode(code);
    add(x, y, k.centre);
    for (int i = 0; i < k.taps; ++i) {
      add(x + k.dx[i], y + k.dy[i], k.weight[i]);
      add(x - k.dx[i], y - k.dy[i], k.weight[i]);
    }
  }
  return int(sum / total);
}

// The window energies of every pixel, from the difference terms of the image.
std::vector<DifferenceSums> ReferenceEnergies(const RowImage& image, int half) {
  const int width = image.width(), height = image.height();
  std::vector<RectangleSums> terms;
  // One summed-area table per difference term, so that a window of any size costs four look-ups.
  for (int t = 0; t < kDifferenceTerms; ++t) {
    terms.emplace_back(width, height, [&](int x, int y) -> int64_t {
      // The outermost ring counts as zero because the differences need the rows above and below
      // the pixel.
      if (x < 1 || y < 1 || x > width - 2 || y > height - 2) return 0;
      return PixelDifferences(image.Row(y - 1), image.Row(y), image.Row(y + 1), x)[t];
    });
  }
  std::vector<DifferenceSums> energies;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      DifferenceSums d;
      for (int t = 0; t < kDifferenceTerms; ++t) d[t] = int32_t(terms[t].Window(x, y, half));
      // Appended row by row, so callers find pixel (x, y) at y * width + x.
      energies.push_back(WindowEnergies(d));
    }
  }
  return energies;
}

// The state handed from stage to stage. The scratch image changes its meaning on the way: it holds
// the binary image, then the ridge density, and at last the density with a smoothing level in its
// low three bits. The orientation holds a direction code plus the background bit.
struct Images {
  RowImage gray, scratch, flat, orientation;
};

Images CopyImages(const Images& i) {
  return {Copy(i.gray), Copy(i.scratch), Copy(i.flat), Copy(i.orientation)};
}

void ReferenceSmoothAlongOrientation(Images& i) {
  // Reading from a copy keeps pixels already smoothed in this pass out of their neighbours' means.
  const RowImage before = Copy(i.gray);
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (!IsBackground(i.orientation, x, y))
        i.gray.At(x, y) =
            uint8_t(ReferenceOrientedMean(before, x, y, i.orientation.At(x, y) & kCodeMask));
}

void ReferenceBoxMean(RowImage& image, int r) {
  // The table is complete before the first pixel is overwritten, so writing into the same image
  // does not disturb later means.
  const RectangleSums sums = RectangleSums::Of(image);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.At(x, y) = uint8_t(sums.Mean(x, y, r));
}

void ReferenceBinarizeLocalMean(Images& i) {
  const RectangleSums sums = RectangleSums::Of(i.gray);
  for (int y = 0; y < i.gray.height(); ++y) {
    for (int x = 0; x < i.gray.width(); ++x) {
      // Averages the means of the 7x7 and 15x15 windows, truncating at each step: means of 101 and
      // 104 give 102, so a pixel of 102 turns white and one of 101 black. Background turns white
      // whatever its value.
      const int threshold = (sums.Mean(x, y, 3) + sums.Mean(x, y, 7)) / 2;
      i.scratch.At(x, y) =
          IsBackground(i.orientation, x, y) || i.gray.At(x, y) >= threshold ? 255 : 0;
    }
  }
}

void ReferenceRidgeDensityMap(Images& i) {
  // The scratch image is both the binary input and the density output, so the input has to be
  // saved first.
  const RowImage binary = Copy(i.scratch);
  const int width = binary.width(), height = binary.height();
  // Leaves out the border ring, where a 3x3 block would not fit, and the background. Numerator and
  // denominator of the share both use this rule, so the share cannot exceed 255.
  const auto counted = [&](int x, int y) {
    return x >= 1 && y >= 1 && x <= width - 2 && y <= height - 2 &&
           !IsBackground(i.orientation, x, y);
  };
  const RectangleSums fg(width, height, counted);
  const RectangleSums edges(width, height, [&](int x, int y) {
    if (!counted(x, y)) return false;
    int block = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) block += binary.At(x + dx, y + dy);
    // A block of nine binary pixels sums to 0 when all black and 2295 when all white. One white
    // pixel gives 255 and one black pixel 2040, so exactly the mixed blocks, those on a ridge
    // edge, pass.
    return block >= 9 && block <= 2286;
  });
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (IsBackground(i.orientation, x, y)) continue;
      const int64_t n = fg.Window(x, y, 16);
      // The part of edge pixels in the 33x33 window, scaled to 255: 545 edges among 1089 pixels
      // give 127. A foreground pixel in the border ring can have no counted pixel around it, hence
      // the case of 0.
      const int64_t share = n == 0 ? 0 : (edges.Window(x, y, 16) * 255 / n) & 255;
      i.scratch.At(x, y) =
          uint8_t(DensityDirectionFactor(i.orientation.At(x, y) & kCodeMask) * share / 100);
    }
  }
}

void ReferenceBinarizeByDensity(Images& i) {
  // Sums are taken from the image before binarizing, so pixels already set to 0 or 255 do not
  // shift the later means.
  const RectangleSums sums = RectangleSums::Of(i.gray);
  for (int y = 0; y < i.gray.height(); ++y) {
    for (int x = 0; x < i.gray.width(); ++x) {
      if (IsBackground(i.orientation, x, y)) continue;
      const int d = i.scratch.At(x, y);
      // The denser the ridges, the smaller the window: 7x7 from 130 on, 11x11 for 115 to 129, and
      // 15x15 below. A pixel equal to its mean turns white.
      const int mean = sums.Mean(x, y, d >= 130 ? 3 : d >= 115 ? 5 : 7);
      i.gray.At(x, y) = i.gray.At(x, y) < mean ? 0 : 255;
    }
  }
}

void ReferenceResmoothBinary(Images& i) {
  for (int pass = 0; pass < 2; ++pass) {
    const RowImage before = Copy(i.gray);
    // Directions are estimated anew from the current image in both passes. The stored orientation
    // serves only to tell the background, which stays unchanged.
    const std::vector<DifferenceSums> energies = ReferenceEnergies(before, 12);
    for (int y = 0; y < before.height(); ++y) {
      for (int x = 0; x < before.width(); ++x) {
        if (IsBackground(i.orientation, x, y)) continue;
        const int code = DifferenceOrientation(energies[size_t(y) * before.width() + x]).code;
        i.gray.At(x, y) = uint8_t(ReferenceOrientedMean(before, x, y, code));
      }
    }
  }
}

void ReferenceRefreshOrientation(Images& i, const SingularList& singular) {
  const std::vector<DifferenceSums> energies = ReferenceEnergies(i.gray, 12);
  for (int y = 0; y < i.gray.height(); ++y) {
    for (int x = 0; x < i.gray.width(); ++x) {
      const DifferenceSums& e = energies[size_t(y) * i.gray.width() + x];
      const int64_t mean = (int64_t{e[0]} + e[1] + e[2] + e[3]) / 4;
      int64_t deviation = 0;
      for (int32_t v : e) deviation += std::abs(mean - v);
      // Flat means that the mean deviation of the energies is below 12 percent of their mean.
      // Energies 100, 100, 110, 110 have mean 105 and deviation 5, and 125 < 315 marks the pixel.
      // Four zeros do not, as 0 < 0 fails. The flag is only set here, not cleared.
      if (25 * (deviation / 4) < 3 * mean) i.flat.At(x, y) = 1;
      const OrientationEstimate estimate = DifferenceOrientation(e);
      const bool background = IsBackground(i.orientation, x, y);
      // Background pixels get the new code too, but keep their bit.
      i.orientation.At(x, y) = uint8_t((background ? kBackgroundBit : 0) | estimate.code);
      uint8_t& density = i.scratch.At(x, y);
      // Clears three bits for the level and so rounds the density down to a multiple of 8. The
      // later binarizing sees this: 131 becomes 128 and falls from the 7x7 window to the 11x11
      // one.
      density &= 0xF8;
      const int dx = singular.points[0].x - x, dy = singular.points[0].y - y;
      // Background and pixels less than 16 from the first singular point keep level 0, so
      // smoothing by level leaves them alone. At a distance of exactly 16 the level is set.
      if (background || dx * dx + dy * dy < 256) continue;
      // The level is joined by OR and must fit into the three cleared bits, or it would alter the
      // density.
      density |= uint8_t(SmoothingLevel(DirectionCoherence(estimate), 30, 20, 0, 4));
    }
  }
}

void ReferenceSmoothByLevel(Images& i) {
  // One round per remaining level: a pixel of level 3 is smoothed in the first three rounds. Three
  // bits allow at most seven rounds, and the loop ends after one that smooths nothing.
  for (bool smoothed = true; smoothed;) {
    smoothed = false;
    const RowImage before = Copy(i.gray);
    for (int y = 0; y < before.height(); ++y) {
      for (int x = 0; x < before.width(); ++x) {
        if (IsBackground(i.orientation, x, y) || (i.scratch.At(x, y) & 7) == 0) continue;
        i.gray.At(x, y) =
            uint8_t(ReferenceOrientedMean(before, x, y, i.orientation.At(x, y) & kCodeMask));
        // The low bits are not zero here, so counting down cannot borrow from the density above
        // them.
        --i.scratch.At(x, y);
        smoothed = true;
      }
    }
  }
}

// A failed ASSERT leaves only this function, so callers must ask for a fatal failure themselves.
// The casts to int make gtest print numbers instead of characters.
void ExpectSame(const Images& got, const Images& want, const std::string& what) {
  const RowImage* pairs[][2] = {{&got.gray, &want.gray},
                                {&got.scratch, &want.scratch},
                                {&got.flat, &want.flat},
                                {&got.orientation, &want.orientation}};
  const char* names[] = {"gray", "scratch", "flat", "orientation"};
  for (int k = 0; k < 4; ++k) {
    const RowImage& a = *pairs[k][0];
    const RowImage& b = *pairs[k][1];
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        ASSERT_EQ(int(a.At(x, y)), int(b.At(x, y)))
            << what << ": " << names[k] << " differs at " << x << "," << y;
  }
}

// Runs every stage on `start` and its reference on a copy, comparing all four
// images after each stage.
void CheckStages(const Images& start, const SingularList& singular, const std::string& name) {
  Images got = CopyImages(start);
  Images want = CopyImages(start);
  // The parameters given to the stages are written as plain numbers in the references, so a change
  // to one side needs the same change on the other.
  const struct {
    const char* stage;
    std::function<void(Images&)> run, reference;
  } stages[] = {
      {"SmoothAlongOrientation",
       [](Images& i) {
         SmoothAlongOrientation(i.orientation, i.gray, zentrova_test::StageWorkspace());
       },
       ReferenceSmoothAlongOrientation},
      {"Mean3x3", [](Images& i) { Mean3x3(i.gray, zentrova_test::StageWorkspace()); },
       [](Images& i) { ReferenceBoxMean(i.gray, 1); }},
      {"BinarizeLocalMean",
       [](Images& i) {
         BinarizeLocalMean(i.scratch, i.gray, i.orientation, {.small_radius = 3, .large_radius = 7},
                           zentrova_test::StageWorkspace());
       },
       ReferenceBinarizeLocalMean},
      {"RidgeDensityMap",
       [](Images& i) {
         RidgeDensityMap(i.scratch, i.orientation, {.half_window = 16},
                         zentrova_test::StageWorkspace());
       },
       ReferenceRidgeDensityMap},
      {"BoxMean", [](Images& i) { BoxMean(i.scratch, 16, zentrova_test::StageWorkspace()); },
       [](Images& i) { ReferenceBoxMean(i.scratch, 16); }},
      {"BinarizeByDensity",
       [](Images& i) {
         BinarizeByDensity(
             i.gray, i.scratch, i.orientation,
             {.upper = 130, .lower = 115, .small_radius = 3, .middle_radius = 5, .large_radius = 7},
             zentrova_test::StageWorkspace());
       },
       ReferenceBinarizeByDensity},
      {"ResmoothBinary",
       [](Images& i) {
         ResmoothBinary(i.gray, i.orientation, {.half = 12, .passes = 2},
                        zentrova_test::StageWorkspace());
       },
       ReferenceResmoothBinary},
      {"RefreshOrientation",
       [&](Images& i) {
         RefreshOrientation(i.gray, i.scratch, i.orientation, singular,
                            {.half = 12, .upper = 30, .lower = 20, .base = 0, .span = 4}, i.flat,
                            zentrova_test::StageWorkspace());
       },
       [&](Images& i) { ReferenceRefreshOrientation(i, singular); }},
      {"SmoothByLevel",
       [](Images& i) {
         SmoothByLevel(i.scratch, i.orientation, i.gray, zentrova_test::StageWorkspace());
       },
       ReferenceSmoothByLevel},
      {"BinarizeByDensity again",
       [](Images& i) {
         BinarizeByDensity(
             i.gray, i.scratch, i.orientation,
             {.upper = 130, .lower = 115, .small_radius = 3, .middle_radius = 5, .large_radius = 7},
             zentrova_test::StageWorkspace());
       },
       ReferenceBinarizeByDensity},
  };
  // Both sets carry their own results on to the next stage. After a first difference the later
  // comparisons would only repeat it, so the run stops there and names the stage.
  for (const auto& stage : stages) {
    stage.run(got);
    stage.reference(want);
    ExpectSame(got, want, name + " after " + stage.stage);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A real print with its pixel orientation field, the background bit set
// outside an ellipse and on a few scattered pixels.
Images PrintImages(const zentrova_io::GrayImage& print) {
  Images i{zentrova_test::Filled(0), zentrova_test::Filled(0), zentrova_test::Filled(0),
           zentrova_test::Filled(0)};
  LoadRowImage(i.gray, print.pixels.data());
  CopyRowImage(i.scratch, i.gray);
  std::vector<uint8_t> anisotropy(size_t(kImageWidth) * kImageHeight);
  // The coherence overwrites the image the directions are estimated from, so the scratch copy is
  // passed and the gray image stays intact for the first stage.
  PixelOrientation(i.scratch, i.orientation, {.half = 12}, anisotropy.data(),
                   zentrova_test::StageWorkspace());
  // The scattered rule picks about one pixel in 97, such as (12, 1) with 84 + 13 = 97. It puts
  // lone background pixels among the foreground, which sliding sums have to skip one by one.
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; ++x)
      if (!InsideEllipse(x, y, kImageWidth, kImageHeight, -20) || (x * 7 + y * 13) % 97 == 0)
        i.orientation.At(x, y) |= kBackgroundBit;
  return i;
}

TEST(RidgeEnhancementStages, MatchPlainReferencesOnRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  for (const char* set : zentrova_test::kDataSets) {
    const auto print = zentrova_test::LoadPrint(set, "101_1");
    ASSERT_TRUE(print);
    CheckStages(PrintImages(*print), OnePoint(140, 160), set);
    if (HasFatalFailure()) return;
  }
}

TEST(RidgeEnhancementStages, MatchPlainReferencesOnNoise) {
  // Random gray values and codes over odd sizes, full size included.
  for (auto [width, height] : {std::pair{kImageWidth, kImageHeight}, std::pair{37, 29}}) {
    // In the 37x29 image a window of radius 16 is 33 high and so is clipped at every pixel.
    Images i{zentrova_test::RandomImage(width, height, 81),
             zentrova_test::RandomImage(width, height, 82), zentrova_test::Filled(0, width, height),
             zentrova_test::RandomOrientation(width, height, 83, 7)};
    // For the small image the point is (12, 14), so its disc without smoothing reaches over the
    // image border.
    CheckStages(i, OnePoint(width / 3, height / 2),
                std::to_string(width) + "x" + std::to_string(height));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zentrova
