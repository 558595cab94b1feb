// One probe against a gallery with MatchFinger, the probe passed second so
// its pair table stays cached: comparisons per second on one core. The
// fixture gallery is synthetic (mostly other fingers, some sharing part of
// the probe); the real gallery is extracted from a set of real prints and is
// skipped when the data folder is absent or extraction yields no template.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/pgm_io.h"
#include "extract/extract_features.h"
#include "match/compare/match_finger.h"
#include "template/feature_template.h"
#include "zentrova/zentrova.h"

namespace {

using Record = std::array<uint8_t, zentrova::kTemplateSize>;

Record SyntheticTemplate(uint32_t seed, int count, uint32_t sharedSeed, int shared) {
  Record r{};
  auto next = [](uint32_t& s, int range) {
    s = s * 1103515245u + 12345u;
    return int((s >> 8) % uint32_t(range));
  };
  zentrova::WriteInt16(r.data(), zentrova::kRidgeDensityOffset, 100);
  zentrova::WriteInt16(r.data(), zentrova::kRidgeSpacingOffset, 20);
  zentrova::WriteInt16(r.data(), zentrova::kMinutiaCountOffset, count);
  for (int k = 0; k < count; ++k) {
    uint32_t& s = k < shared ? sharedSeed : seed;
    uint8_t* m = r.data() + zentrova::MinutiaOffset(k);
    zentrova::WriteInt16(m, zentrova::kMinutiaX, 30 + next(s, 220));
    zentrova::WriteInt16(m, zentrova::kMinutiaY, 30 + next(s, 260));
    zentrova::WriteInt16(m, zentrova::kMinutiaDirection, next(s, 360));
    m[zentrova::kMinutiaDeviation] = uint8_t(next(s, 40));
    m[zentrova::kMinutiaKindByte] = uint8_t((next(s, 2) << 6) | next(s, 64));
  }
  Encoder(r.data(), zentrova::kTemplateSize);
  return r;
}

void RunGallery(benchmark::State& state, const Record& probe, const std::vector<Record>& gallery) {
  size_t next = 0;
  int64_t matches = 0;
  for (auto _ : state) {
    const int result = zentrova::MatchFinger(gallery[next].data(), probe.data(), 2, nullptr);
    matches += result == 1;
    benchmark::DoNotOptimize(result);
    next = next + 1 == gallery.size() ? 0 : next + 1;
  }
  state.counters["comparisons_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["match_share"] = double(matches) / double(state.iterations());
}

void BM_MatchFixtureGallery(benchmark::State& state) {
  const Record probe = SyntheticTemplate(1, 40, 1, 0);
  std::vector<Record> gallery;
  for (uint32_t k = 0; k < 200; ++k) {
    const int shared = k % 10 == 0 ? 25 : 0;  // one in ten shares most of the probe
    gallery.push_back(SyntheticTemplate(1000 + k, 30 + int(k % 20), 1, shared));
  }
  RunGallery(state, probe, gallery);
}
BENCHMARK(BM_MatchFixtureGallery);

void BM_MatchRealGallery(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320";
  std::vector<Record> gallery;
  for (int finger = 101; finger <= 110; ++finger)
    for (int impression = 1; impression <= 8; ++impression) {
      auto image = zentrova_io::ReadPgm(
          (folder / (std::to_string(finger) + "_" + std::to_string(impression) + ".pgm")).string());
      if (!image) continue;
      Record feature{};
      if (zentrova::ExtractFeatures(image->pixels.data(), feature.data()) == 1)
        gallery.push_back(feature);
    }
  if (gallery.size() < 2) {
    state.SkipWithError("no real templates (data folder absent or extraction incomplete)");
    return;
  }
  const Record probe = gallery.front();
  RunGallery(state, probe, gallery);
}
BENCHMARK(BM_MatchRealGallery);

}  // namespace
