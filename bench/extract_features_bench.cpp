// Whole extraction of real 280 x 320 prints, one image per iteration, cycling
// through a set. Reports the median time per image (median_us) beside the
// mean; skipped when the data folder is absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/pgm_io.h"
#include "extract/extract_features.h"
#include "template/feature_template.h"

namespace {

// The benchmark argument is an index into this table, so a set added here is measured only once
// the DenseRange at the end of the file covers it too.
const char* const kSets[] = {"FVC2002_DB1_B", "FVC2002_DB3_B", "FVC2002_DB4_B"};

// An image that cannot be read is left out, so the result holds between 0 and 80 images; the
// caller skips the benchmark when it is empty.
std::vector<std::vector<uint8_t>> LoadSet(const std::string& set) {
  std::vector<std::vector<uint8_t>> images;
  const std::filesystem::path folder =
      std::filesystem::path(ZENTROVA_DATA_DIR) / (set + "_280x320");
  for (int finger = 101; finger <= 110; ++finger)
    for (int impression = 1; impression <= 8; ++impression) {
      const auto path =
          folder / (std::to_string(finger) + "_" + std::to_string(impression) + ".pgm");
      if (auto image = zentrova_io::ReadPgm(path.string())) images.push_back(image->pixels);
    }
  return images;
}

void BM_ExtractFeatures(benchmark::State& state) {
  const auto images = LoadSet(kSets[state.range(0)]);
  if (images.empty()) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  std::vector<uint8_t> buffer;
  std::array<uint8_t, zentrova::kTemplateSize> feature{};
  std::vector<double> seconds;
  size_t next = 0;
  for (auto _ : state) {
    // Extraction gets a copy, so the loaded set stays as read. The copy is made before the clock
    // starts: it counts in the benchmark's mean but not in median_us.
    buffer = images[next];
    next = (next + 1) % images.size();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(zentrova::ExtractFeatures(buffer.data(), feature.data()));
    benchmark::ClobberMemory();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Only the middle element has to be in its sorted place. For an even count this is the upper of
  // the two middle times: with 4 samples, index 2, the third smallest.
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  state.counters["median_us"] = seconds[seconds.size() / 2] * 1e6;
  state.SetLabel(kSets[state.range(0)]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExtractFeatures)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
