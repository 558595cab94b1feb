// The ridge-enhancement stages alone on one real print (skipped when the
// data folder is absent).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "../tools/pgm_io.h"
#include "extract/enhance/binarize_by_density.h"
#include "extract/enhance/binarize_local_mean.h"
#include "extract/enhance/refresh_orientation.h"
#include "extract/enhance/resmooth_binary.h"
#include "extract/enhance/ridge_density_map.h"
#include "extract/enhance/smooth_along_orientation.h"
#include "extract/enhance/smooth_by_level.h"
#include "extract/frontend/pixel_orientation.h"
#include "image/neighbourhood_filters.h"

namespace {

using namespace zentrova;

std::optional<zentrova_io::GrayImage> BenchPrint() {
  const std::filesystem::path path =
      std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320" / "101_1.pgm";
  return zentrova_io::ReadPgm(path.string());
}

// Oriented smoothing through graded smoothing and the second binarization,
// over a pixel orientation field of the print.
void BM_RidgeEnhancement(benchmark::State& state) {
  const auto print = BenchPrint();
  if (!print) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  auto input = NewRowImage(kImageWidth, kImageHeight);
  auto gray = NewRowImage(kImageWidth, kImageHeight);
  auto scratch = NewRowImage(kImageWidth, kImageHeight);
  auto flat = NewZeroRowImage(kImageWidth, kImageHeight);
  auto field = NewZeroRowImage(kImageWidth, kImageHeight);
  auto orientation = NewZeroRowImage(kImageWidth, kImageHeight);
  std::vector<uint8_t> anisotropy(size_t(kImageWidth) * kImageHeight);
  LoadRowImage(*input, print->pixels.data());
  CopyRowImage(*scratch, *input);
  PixelOrientation(*scratch, *field, 12, anisotropy.data());
  const SingularList singular;
  for (auto _ : state) {
    CopyRowImage(*gray, *input);
    CopyRowImage(*orientation, *field);
    SmoothAlongOrientation(*orientation, *gray);
    Mean3x3(*gray);
    BinarizeLocalMean(*scratch, *gray, *orientation, 3, 7);
    RidgeDensityMap(*scratch, *orientation, 16);
    BoxMean(*scratch, 16);
    BinarizeByDensity(*gray, *scratch, *orientation, 130, 115, 3, 5, 7);
    ResmoothBinary(*gray, *orientation, 12, 2);
    RefreshOrientation(*gray, *scratch, *orientation, singular, 12, 30, 20, 0, 4, *flat);
    SmoothByLevel(*scratch, *orientation, *gray);
    BinarizeByDensity(*gray, *scratch, *orientation, 130, 115, 3, 5, 7);
    benchmark::DoNotOptimize(gray->data());
  }
}
BENCHMARK(BM_RidgeEnhancement)->Unit(benchmark::kMillisecond);

}  // namespace
