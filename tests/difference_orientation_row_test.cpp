#include "extract/enhance/difference_orientation_row.h"
#include "image/kernels/kernels.h"
#include "stage_workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

namespace zentrova {
namespace {

// Anisotropy and flat test of one pixel, from the kernels' plain forms.
int LiteralAnisotropy(const DifferenceSums& e) {
  int32_t anisotropy = 0;
  kernels::plain::Anisotropy(&e[0], &e[1], &e[2], &e[3], 1, &anisotropy);
  return anisotropy;
}

bool LiteralFlat(const DifferenceSums& e) {
  int32_t flat = 0;
  kernels::plain::Flatness(&e[0], &e[1], &e[2], &e[3], 1, &flat);
  return flat != 0;
}

// Fills a row with the window sums, runs every row form and checks each
// pixel against the per-pixel estimator.
void ExpectRowMatchesPixels(const std::vector<DifferenceSums>& sums) {
  const int width = int(sums.size());
  std::optional<EnergyRow> row = EnergyRow::New(width, zentrova_test::StageWorkspace());
  ASSERT_TRUE(row);
  for (int x = 0; x < width; ++x)
    for (int t = 0; t < kDifferenceTerms; ++t) row->planes()[t][x] = sums[size_t(x)][t];
  int32_t largest = 0;
  for (const DifferenceSums& d : sums) largest = std::max({largest, d[0], d[1], d[2], d[3]});
  row->ToEnergies(largest);
  const size_t n = sums.size();
  std::vector<uint8_t> codes(n), codes_too(n), coherence(n), weak_coherence(n), anisotropy(n),
      flat(n);
  row->Codes(codes.data());
  row->CodesAndCoherence(codes_too.data(), coherence.data(), -1);
  row->CodesAndCoherence(codes_too.data(), weak_coherence.data(), 31250);
  row->Anisotropy(anisotropy.data());
  // Bytes that are not flat keep their value.
  for (int x = 0; x < width; ++x) flat[size_t(x)] = uint8_t(x % 3 == 0 ? 0 : 7);
  row->MarkFlat(flat.data());
  for (int x = 0; x < width; ++x) {
    const DifferenceSums& d = sums[size_t(x)];
    const DifferenceSums energy = WindowEnergies(d);
    const OrientationEstimate estimate = DifferenceOrientation(energy);
    const int f = DirectionCoherence(estimate);
    const size_t i = size_t(x);
    ASSERT_EQ(row->At(x), energy) << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
    ASSERT_EQ(codes[i], estimate.code) << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
    ASSERT_EQ(codes_too[i], estimate.code);
    ASSERT_EQ(coherence[i], f) << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
    ASSERT_EQ(weak_coherence[i], estimate.largest <= 31250 ? 255 : f);
    ASSERT_EQ(anisotropy[i], LiteralAnisotropy(energy))
        << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
    ASSERT_EQ(flat[i], LiteralFlat(energy) ? 1 : x % 3 == 0 ? 0 : 7);
  }
}

// Every combination of sums 0..12, with many ties between the energies and
// zeros, in one row of 28561 pixels.
TEST(EnergyRow, MatchesPixelsOnEverySmallSum) {
  std::vector<DifferenceSums> sums;
  for (int32_t a = 0; a <= 12; ++a)
    for (int32_t b = 0; b <= 12; ++b)
      for (int32_t c = 0; c <= 12; ++c)
        for (int32_t d = 0; d <= 12; ++d) sums.push_back({a, b, c, d});
  ExpectRowMatchesPixels(sums);
}

// Crafted windows: uniform, stripes, ties between the sampled directions
// through the diagonal scaling (71 x 100 / 100), the weak-energy bound, the
// largest sums the 32-bit row forms take and sums beyond them, which send
// their whole row through the per-pixel forms.
TEST(EnergyRow, MatchesPixelsOnCraftedSums) {
  const int32_t narrow = kNarrowRowEnergy;
  const std::vector<DifferenceSums> crafted = {
      {0, 0, 0, 0},
      {5000, 5000, 5000, 5000},
      {0, 100, 100, 100},
      {100, 100, 0, 100},
      {100, 0, 100, 141},
      {71, 100, 71, 100},
      {71, 100, 142, 0},
      {0, 200, 71, 100},
      {31250, 0, 31250, 0},
      {31251, 0, 31251, 0},
      {31250, 44015, 31250, 44016},
      {318750, 318750, 0, 318750},
      {narrow - 1, narrow - 1, 0, narrow - 1},
      {narrow - 1, 0, narrow - 1, 0},
      {narrow - 1, 1, 0, narrow - 2},
  };
  ExpectRowMatchesPixels(crafted);
  for (const DifferenceSums& wide : std::vector<DifferenceSums>{{narrow, 0, 0, 0},
                                                                {0, narrow, 1, 2},
                                                                {INT32_MAX, 0, INT32_MAX, 7},
                                                                {INT32_MAX, INT32_MAX, 3, 0}}) {
    std::vector<DifferenceSums> row = crafted;
    row.push_back(wide);
    ExpectRowMatchesPixels(row);
  }
}

// Random sums of several kinds in rows of widths around the vector lengths.
TEST(EnergyRow, MatchesPixelsOnRandomRows) {
  std::mt19937 rng(5);
  const int32_t narrow = kNarrowRowEnergy;
  std::uniform_int_distribution<int32_t> kinds[] = {
      std::uniform_int_distribution<int32_t>(0, 3),
      std::uniform_int_distribution<int32_t>(0, 400),
      std::uniform_int_distribution<int32_t>(0, 320000),
      std::uniform_int_distribution<int32_t>(narrow - 40, narrow - 1),
      std::uniform_int_distribution<int32_t>(0, INT32_MAX),
  };
  for (int width : {1, 7, 8, 9, 31, 33, 280}) {
    for (int round = 0; round < 200; ++round) {
      // Rows within the 32-bit bound, mostly; every fourth may exceed it.
      const int kinds_used = round % 4 == 0 ? 5 : 4;
      std::uniform_int_distribution<int> kind(0, kinds_used - 1);
      const int shared = kind(rng);
      std::vector<DifferenceSums> sums(static_cast<size_t>(width));
      for (DifferenceSums& d : sums)
        for (int32_t& v : d) v = kinds[round % 2 ? shared : kind(rng)](rng);
      ExpectRowMatchesPixels(sums);
    }
  }
}

}  // namespace
}  // namespace zentrova
