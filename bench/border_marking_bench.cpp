// Saturated-border marking on one real print (skipped when the data folder is
// absent), as the extraction runs it on the capture.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "../tools/pgm_io.h"
#include "extract/frontend/mark_saturated_border.h"
#include "image/row_image.h"

namespace {

using namespace zentrova;

void BM_MarkSaturatedBorder(benchmark::State& state) {
  const auto print = zentrova_io::ReadPgm(
      (std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320" / "101_1.pgm").string());
  if (!print) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  RowImage gray = *NewRowImage(kImageWidth, kImageHeight);
  RowImage orientation = *NewZeroRowImage(kImageWidth, kImageHeight);
  LoadRowImage(gray, print->pixels.data());
  for (auto _ : state) {
    MarkSaturatedBorder(gray, orientation, {.reach = 32});
    benchmark::DoNotOptimize(orientation.data());
  }
}
BENCHMARK(BM_MarkSaturatedBorder)->Unit(benchmark::kMicrosecond);

}  // namespace
