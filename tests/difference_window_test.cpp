#include "extract/enhance/difference_window.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/kernels/window_kernels.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

DifferenceSums BruteForceSums(const RowImage& image, int cx, int cy, int half) {
  DifferenceSums sums{};
  for (int y = std::max(1, cy - half); y <= std::min(image.height() - 2, cy + half); ++y) {
    for (int x = std::max(1, cx - half); x <= std::min(image.width() - 2, cx + half); ++x) {
      const DifferenceSums d =
          PixelDifferences(image.Row(y - 1), image.Row(y), image.Row(y + 1), x);
      for (int t = 0; t < kDifferenceTerms; ++t) sums[t] += d[t];
    }
  }
  return sums;
}

// The sliding sums equal the sums over the clipped window at every pixel,
// also while the pass overwrites the rows it has finished (the ring keeps
// their old values), for windows taller or wider than the image, for images
// too small for any pixel to have terms, for rows just under and over the
// sixteen pixels the term loops take at once, and for windows tall enough
// that a column sum needs more than 16 bits; over the whole row and over
// spans of it.
TEST(DifferenceWindow, SlidingSumsMatchClippedWindowsDuringAnInPlacePass) {
  std::mt19937 rng(3);
  struct Case {
    int width, height, half;
  } cases[] = {{41, 37, 1}, {41, 37, 3}, {41, 37, 12}, {41, 37, 40}, {41, 37, 60},
               {3, 4, 1},   {2, 9, 2},   {9, 2, 3},    {1, 5, 2},    {33, 6, 0},
               {17, 9, 2},  {18, 9, 2},  {19, 9, 4},   {50, 9, 5},   {45, 140, 70}};
  for (const auto [width, height, half] : cases) {
    RowImage image = zentrova_test::Filled(0, width, height);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.At(x, y) = uint8_t(rng());
    auto original = NewRowImage(image.width(), image.height());
    CopyRowImage(*original, image);
    auto ring = RowRing::New(image, 2 * half + 4, zentrova_test::StageWorkspace());
    auto window =
        DifferenceWindow::New(image.width(), image.height(), half, zentrova_test::StageWorkspace());
    std::vector<int32_t> sums(size_t(width) * kDifferenceTerms);
    const TermPlanes planes = {sums.data(), sums.data() + width, sums.data() + 2 * width,
                               sums.data() + 3 * width};
    ASSERT_TRUE(ring && window);
    for (int y = 0; y < image.height(); ++y) {
      ring->FetchThrough(y + half + 1);
      window->MoveTo(y, ring->rows());
      window->RowSums(planes);
      for (int x = 0; x < width; ++x) {
        const DifferenceSums at = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]};
        ASSERT_EQ(at, BruteForceSums(*original, x, y, half)) << half << " " << x << "," << y;
        for (int32_t sum : at) ASSERT_LE(sum, window->LargestSum());
      }
      window->RowEnergies(planes);
      for (int x = 0; x < width; ++x) {
        const DifferenceSums at = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]};
        ASSERT_EQ(at, WindowEnergies(BruteForceSums(*original, x, y, half))) << x << "," << y;
      }
      // A span of the row (empty, whole, or from and to anywhere): its
      // columns as the whole row's, the others untouched.
      const int from = y % 3 == 0 ? 0 : int(rng() % uint32_t(width + 1));
      const int to = y % 3 == 0 ? width : from + int(rng() % uint32_t(width - from + 1));
      for (const bool energies : {false, true}) {
        std::fill(sums.begin(), sums.end(), -1);
        if (energies) {
          window->SpanEnergies(planes, from, to);
        } else {
          window->SpanSums(planes, from, to);
        }
        for (int x = 0; x < width; ++x) {
          const DifferenceSums at = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]};
          const DifferenceSums brute = BruteForceSums(*original, x, y, half);
          const DifferenceSums expected = x < from || x >= to ? DifferenceSums{-1, -1, -1, -1}
                                          : energies          ? WindowEnergies(brute)
                                                              : brute;
          ASSERT_EQ(at, expected) << from << ".." << to << " " << x << "," << y;
        }
      }
      for (int x = 0; x < image.width(); ++x) image.At(x, y) = uint8_t(rng());
    }
  }
}

// Stripes of 0 and 255 give the largest terms (2 x 255) everywhere: windows
// of 127 rows fill a 16-bit column sum to 64770, one row more takes the 32-bit
// sums. Row by row (no pixel is overwritten) against the clipped windows.
TEST(DifferenceWindow, LargestTermsFillTheColumnSums) {
  for (const int half : {63, 64}) {
    RowImage image = zentrova_test::Filled(0, 37, 2 * half + 5);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.At(x, y) = (x + y) % 2 ? 255 : 0;
    auto window =
        DifferenceWindow::New(image.width(), image.height(), half, zentrova_test::StageWorkspace());
    ASSERT_TRUE(window);
    std::vector<int32_t> sums(size_t(image.width()) * kDifferenceTerms);
    const int w = image.width();
    const TermPlanes planes = {sums.data(), sums.data() + w, sums.data() + 2 * w,
                               sums.data() + 3 * w};
    for (int y = 0; y < image.height(); ++y) {
      window->MoveTo(y, image.rows());
      window->RowSums(planes);
      for (int x = 0; x < w; ++x) {
        const DifferenceSums at = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]};
        ASSERT_EQ(at, BruteForceSums(image, x, y, half)) << half << " " << x << "," << y;
      }
      window->RowEnergies(planes);
      for (int x = 0; x < w; ++x) {
        const DifferenceSums at = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]};
        ASSERT_EQ(at, WindowEnergies(BruteForceSums(image, x, y, half))) << x << "," << y;
      }
    }
  }
}

// Column stripes of 0 and 255 fill the horizontal and both diagonal terms;
// windows of 315 x 315 pixels sum them past the slides' limit for the
// energies forms (kDiagonalSumLimit), of 349 x 349 past UINT32_MAX / 71,
// where the diagonal energies must be scaled in 64 bits.
TEST(DifferenceWindow, EnergiesOfSumsTooLargeForTheRowForms) {
  RowImage image = zentrova_test::Filled(0, 350, 350);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.At(x, y) = x % 2 ? 255 : 0;
  for (const int half : {157, 174}) {
    auto window =
        DifferenceWindow::New(image.width(), image.height(), half, zentrova_test::StageWorkspace());
    ASSERT_TRUE(window);
    ASSERT_GE(window->LargestSum(), int64_t{kernels::kDiagonalSumLimit});
    const int w = image.width();
    std::vector<int32_t> energies(size_t(w) * kDifferenceTerms);
    const TermPlanes planes = {energies.data(), energies.data() + w, energies.data() + 2 * w,
                               energies.data() + 3 * w};
    for (int y = 0; y <= half + 1; ++y) window->MoveTo(y, image.rows());
    window->RowEnergies(planes);
    for (const int x : {0, half, half + 1, w - 1}) {
      const DifferenceSums at = {planes[0][x], planes[1][x], planes[2][x], planes[3][x]};
      const DifferenceSums sums = BruteForceSums(image, x, half + 1, half);
      if (x == half + 1) {
        ASSERT_GE(sums[1], int64_t{kernels::kDiagonalSumLimit});
        if (half == 174) {
          ASSERT_GT(sums[1], int32_t{UINT32_MAX / 71});
        }
      }
      ASSERT_EQ(at, WindowEnergies(sums)) << half << " " << x;
    }
  }
}

}  // namespace
}  // namespace zentrova
