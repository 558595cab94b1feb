// The four-direction orientation estimator on one real print (skipped when
// the data folder is absent), in its two halves: the sliding window sums of
// the difference terms, and the row forms that turn a row of sums into
// codes, coherences, anisotropy and flat marks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "../tests/stage_workspace.h"
#include "../tools/pgm_io.h"
#include "extract/enhance/difference_orientation_row.h"
#include "extract/enhance/difference_window.h"
#include "image/row_image.h"

namespace {

using namespace zentrova;

constexpr int kHalf = 12;

std::optional<RowImage> LoadPrint(benchmark::State& state) {
  const auto image = zentrova_io::ReadPgm(
      (std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320" / "101_1.pgm").string());
  if (!image) {
    state.SkipWithError("real fingerprint images not found");
    return std::nullopt;
  }
  std::optional<RowImage> gray = NewRowImage(kImageWidth, kImageHeight);
  LoadRowImage(*gray, image->pixels.data());
  return gray;
}

// One pass of the window down the print: the sums (0) or the energies (1,
// as the stages take them) of every row.
void BM_DifferenceWindow(benchmark::State& state) {
  std::optional<RowImage> gray = LoadPrint(state);
  if (!gray) return;
  std::optional<DifferenceWindow> window =
      DifferenceWindow::New(kImageWidth, kImageHeight, kHalf, zentrova_test::StageWorkspace());
  std::vector<int32_t> sums(size_t(kImageWidth) * kDifferenceTerms);
  const TermPlanes planes = {sums.data(), sums.data() + kImageWidth, sums.data() + 2 * kImageWidth,
                             sums.data() + 3 * kImageWidth};
  const bool energies = state.range(0) != 0;
  for (auto _ : state) {
    for (int y = 0; y < kImageHeight; ++y) {
      window->MoveTo(y, gray->rows());
      if (energies) {
        window->RowEnergies(planes);
      } else {
        window->RowSums(planes);
      }
      benchmark::DoNotOptimize(sums.data());
    }
  }
}
BENCHMARK(BM_DifferenceWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

enum RowForm { kCodes, kCodesAndCoherence, kAnisotropy, kMarkFlat };

// The row forms over every row of the print's window sums (worked out once).
void BM_EnergyRow(benchmark::State& state) {
  std::optional<RowImage> gray = LoadPrint(state);
  if (!gray) return;
  std::optional<DifferenceWindow> window =
      DifferenceWindow::New(kImageWidth, kImageHeight, kHalf, zentrova_test::StageWorkspace());
  std::optional<EnergyRow> row = EnergyRow::New(kImageWidth, zentrova_test::StageWorkspace());
  const size_t plane = kImageWidth;
  std::vector<int32_t> all(plane * kDifferenceTerms * kImageHeight);
  for (int y = 0; y < kImageHeight; ++y) {
    window->MoveTo(y, gray->rows());
    window->RowSums(row->planes());
    for (int t = 0; t < kDifferenceTerms; ++t)
      std::copy_n(row->planes()[t], plane,
                  all.begin() + (size_t(y) * kDifferenceTerms + t) * plane);
  }
  const int64_t largest = window->LargestSum();
  std::vector<uint8_t> first(plane), second(plane);
  const auto form = RowForm(state.range(0));
  for (auto _ : state) {
    for (int y = 0; y < kImageHeight; ++y) {
      for (int t = 0; t < kDifferenceTerms; ++t)
        std::copy_n(all.begin() + (size_t(y) * kDifferenceTerms + t) * plane, plane,
                    row->planes()[t]);
      row->ToEnergies(largest);
      switch (form) {
        case kCodes:
          row->Codes(first.data());
          break;
        case kCodesAndCoherence:
          row->CodesAndCoherence(first.data(), second.data(), 31250);
          break;
        case kAnisotropy:
          row->Anisotropy(first.data());
          break;
        case kMarkFlat:
          row->MarkFlat(first.data());
          break;
      }
      benchmark::DoNotOptimize(first.data());
      benchmark::DoNotOptimize(second.data());
    }
  }
}
BENCHMARK(BM_EnergyRow)->DenseRange(kCodes, kMarkFlat)->Unit(benchmark::kMicrosecond);

}  // namespace
