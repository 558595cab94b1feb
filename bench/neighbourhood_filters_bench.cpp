// The box mean's cost per pixel should not depend on the radius.
#include <benchmark/benchmark.h>

#include "../tests/stage_workspace.h"
#include "image/neighbourhood_filters.h"

namespace {

// The product is cut to a byte, so pixel 7 holds 259 - 256 = 3. As 37 is odd, all 256 values occur
// before the pattern repeats.
zentrova::RowImage PatternImage() {
  auto image = zentrova::NewRowImage(zentrova::kImageWidth, zentrova::kImageHeight);
  for (int i = 0; i < zentrova::kImageWidth * zentrova::kImageHeight; ++i)
    image->data()[i] = static_cast<uint8_t>(i * 37);
  // Moves the image out of the optional; returning *image alone would ask for a copy.
  return std::move(*image);
}

void BM_BoxMean(benchmark::State& state) {
  zentrova::RowImage image = PatternImage();
  for (auto _ : state) {
    // The argument is the radius. The filter works in place, so each iteration smooths the
    // previous result.
    zentrova::BoxMean(image, static_cast<int>(state.range(0)), zentrova_test::StageWorkspace());
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_BoxMean)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

void BM_Mean3x3(benchmark::State& state) {
  zentrova::RowImage image = PatternImage();
  for (auto _ : state) {
    zentrova::Mean3x3(image, zentrova_test::StageWorkspace());
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_Mean3x3);

void BM_ContrastSpread(benchmark::State& state) {
  const zentrova::RowImage image = PatternImage();
  for (auto _ : state) benchmark::DoNotOptimize(zentrova::ContrastSpread(image));
}
BENCHMARK(BM_ContrastSpread);

}  // namespace
