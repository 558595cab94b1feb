// Fitting a capture of another size to the frame: the finger window on an
// image the size of FVC2002 DB1's (388 x 374), and resampling a 1000 dpi
// scan of a 280 x 320 frame down to 500 dpi. Synthetic images: the cost does
// not depend on the content.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/fit_frame.h"

namespace {

using namespace zentrova;

std::vector<uint8_t> Stripes(int width, int height) {
  std::vector<uint8_t> image(size_t(width) * height, 230);
  for (int y = height / 4; y < height * 3 / 4; ++y)
    for (int x = width / 4; x < width * 3 / 4; ++x)
      image[size_t(y) * width + x] = uint8_t((x + y) / 4 % 2 ? 30 : 200);
  return image;
}

void BM_FingerWindow(benchmark::State& state) {
  const auto image = Stripes(388, 374);
  for (auto _ : state) benchmark::DoNotOptimize(FingerWindow(image.data(), 388, 374, 280, 320));
}
BENCHMARK(BM_FingerWindow)->Unit(benchmark::kMicrosecond);

void BM_ResampleTo500Dpi(benchmark::State& state) {
  const auto image = Stripes(560, 640);
  std::vector<uint8_t> out(size_t(280) * 320);
  for (auto _ : state) {
    ResampleTo500Dpi(image.data(), 560, 640, 1000, 1000, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ResampleTo500Dpi)->Unit(benchmark::kMicrosecond);

}  // namespace
