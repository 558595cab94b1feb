// Whole-finger records of the original images of the real sets (DB1 388 x
// 374, DB3 300 x 300, DB4 288 x 384), one image per iteration through
// ExtractRecord, cycling through a set. Reports the median time per image
// (median_us) beside the mean; skipped when the data folder is absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "image_decoding.h"
#include "zentrova/record.h"

namespace {

// The benchmark's range argument indexes this array, so its length and the DenseRange(0, 2) at the
// end must change together.
const char* const kSets[] = {"FVC2002_DB1_B", "FVC2002_DB3_B", "FVC2002_DB4_B"};

// Files that do not exist are passed over, so the result holds at most 80 images and may be empty.
// The caller must test for that before it takes a remainder by the size or reads images[0].
std::vector<zentrova_tools::GrayImage> LoadOriginals(const std::string& set) {
  std::vector<zentrova_tools::GrayImage> images;
  const std::filesystem::path folder = std::filesystem::path(ZENTROVA_DATA_DIR) / set;
  for (int finger = 101; finger <= 110; ++finger)
    for (int impression = 1; impression <= 8; ++impression) {
      const auto path =
          folder / (std::to_string(finger) + "_" + std::to_string(impression) + ".tif");
      if (std::filesystem::exists(path))
        images.push_back(zentrova_tools::DecodeImageFile(path.string()));
    }
  return images;
}

void BM_ExtractRecord(benchmark::State& state) {
  const auto images = LoadOriginals(kSets[state.range(0)]);
  if (images.empty()) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
  std::vector<double> seconds;
  int64_t minutiae = 0;
  size_t next = 0;
  for (auto _ : state) {
    const zentrova_tools::GrayImage& image = images[next];
    next = (next + 1) % images.size();
    int32_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    const int result = ExtractRecord(image.pixels.data(), image.width, image.height, 500,
                                     record.data(), int32_t(record.size()), &length);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A failed extraction adds nothing here, yet its time is kept and its iteration still counts
    // in the divisor of the average.
    if (result == 1) minutiae += record[27];
  }
  // Only the middle element has to be in place, so a full sort is not needed. With an even number
  // of samples this takes the upper of the two middle ones: of four, index 2, the third smallest.
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  state.counters["median_us"] = seconds[seconds.size() / 2] * 1e6;
  state.counters["minutiae"] =
      benchmark::Counter(double(minutiae), benchmark::Counter::kAvgIterations);
  // The label gives the first image's size for the whole set.
  state.SetLabel(std::string(kSets[state.range(0)]) + " " + std::to_string(images[0].width) +
                 " x " + std::to_string(images[0].height));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtractRecord)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
