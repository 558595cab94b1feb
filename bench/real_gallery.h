// Templates of the real image sets for the search benchmarks: every
// impression of the three sets, each also mirrored, flipped and turned half
// round (a mirrored print is a plausible print of another finger) and shifted
// by a few pixels, which gives 240 x 4 x 3 = 2,880 templates. Extraction runs
// on all cores; images that yield no template are left out.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tools/pgm_io.h"
#include "extract/extract_features.h"
#include "template/feature_template.h"

namespace zentrova_bench {

using Record = std::array<uint8_t, zentrova::kTemplateSize>;

inline constexpr const char* kRealSets[] = {"FVC2002_DB1_B_280x320", "FVC2002_DB3_B_280x320",
                                            "FVC2002_DB4_B_280x320"};

struct RealTemplate {
  int set;         // 0..2
  int finger;      // 101..110
  int impression;  // 1..8
  int variant;     // 0 as read; 1 mirrored, 2 flipped, 3 turned; + 4 x shift 0..2
  Record scrambled;
};

// The image of one variant: mirrored / flipped as asked, then moved by
// (shift * 6, shift * 4) pixels with white filling in.
inline std::vector<uint8_t> VariantImage(const zentrova_io::GrayImage& image, int variant) {
  const int w = image.width, h = image.height;
  const bool mirror = (variant % 4) & 1, flip = (variant % 4) & 2;
  const int dx = (variant / 4) * 6, dy = (variant / 4) * 4;
  std::vector<uint8_t> out(image.pixels.size(), 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = (mirror ? w - 1 - x : x) - dx, sy = (flip ? h - 1 - y : y) - dy;
      if (sx >= 0 && sy >= 0) out[size_t(y) * w + x] = image.pixels[size_t(sy) * w + sx];
    }
  return out;
}

// Templates of the listed impressions (1..8) and variants (0..11).
inline std::vector<RealTemplate> RealTemplates(const std::vector<int>& impressions, int variants) {
  const std::filesystem::path data(ZENTROVA_DATA_DIR);
  std::vector<RealTemplate> jobs;
  for (int set = 0; set < 3; ++set)
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression : impressions)
        for (int variant = 0; variant < variants; ++variant)
          jobs.push_back({set, finger, impression, variant, {}});
  std::vector<char> ok(jobs.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
      RealTemplate& t = jobs[j];
      const auto image = zentrova_io::ReadPgm(
          (data / kRealSets[t.set] /
           (std::to_string(t.finger) + "_" + std::to_string(t.impression) + ".pgm"))
              .string());
      if (!image || image->width != 280 || image->height != 320) continue;
      std::vector<uint8_t> pixels = VariantImage(*image, t.variant);
      ok[j] = zentrova::ExtractFeatures(pixels.data(), t.scrambled.data()) == 1;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < std::max(1u, std::thread::hardware_concurrency()); ++k)
    threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  std::vector<RealTemplate> kept;
  for (size_t j = 0; j < jobs.size(); ++j)
    if (ok[j]) kept.push_back(jobs[j]);
  return kept;
}

}  // namespace zentrova_bench
