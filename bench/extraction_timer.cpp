// Times the whole extraction of the real 280 x 320 prints through the public
// call ExtractFeaturesObserved: the median time a print, and the median
// time of each stage, taken between the observer's calls (which cost one
// clock reading each). A plain program with the standard library only, so
// that the same source times the Linux library and, under Wine, the 32-bit
// DLL (build/win32/bench/extraction_timer.exe).
//
//   extraction_timer [--data DIR] [--repeat N] [--table baseline|avx2|avx512]
//
// Each print is extracted N times (default 3), every print once per sweep.
// --table runs the stages on one kernel table; it needs the build that links
// the static core (the bench preset), not the DLL. The output is one line of
// `name value` pairs, microseconds, for bench/alternate_builds.py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../tools/pgm_io.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

#if defined(ZENTROVA_TIMER_TABLES)
#include "image/kernels/kernels.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

const char* const kSets[] = {"FVC2002_DB1_B", "FVC2002_DB3_B", "FVC2002_DB4_B"};

// The stages reported, each the time from the stage named before it (or
// the start) to its own name's publication; the names between belong to
// the next stage reported.
const char* const kStages[][2] = {
    {"front-end", "segmented"},
    {"smooth-along-orientation", "smooth-along-orientation"},
    {"binarize-density", "binarize-by-density"},
    {"resmooth-binary", "resmooth-binary"},
    {"refresh-orientation", "refresh-orientation"},
    {"smooth-by-level", "smooth-by-level"},
    {"ridge-map", "ridge-map"},
    {"skeleton", "skeleton"},
};
constexpr int kStageCount = int(sizeof(kStages) / sizeof(kStages[0]));

struct Run {
  Clock::time_point start;
  Clock::time_point at[kStageCount];
  int next = 0;
};

void ZENTROVA_CALL Observe(const char* stage, int32_t, int32_t, const uint8_t*, void* user) {
  Run& run = *static_cast<Run*>(user);
  if (run.next < kStageCount && std::strcmp(stage, kStages[run.next][1]) == 0)
    run.at[run.next++] = Clock::now();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = ZENTROVA_DATA_DIR;
  int repeat = 3;
  std::string table;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--data") {
      data = argv[i + 1];
    } else if (option == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--table") {
      table = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (!table.empty()) {
#if defined(ZENTROVA_TIMER_TABLES)
    using zentrova::kernels::KernelTarget;
    bool chosen = false;
    for (const KernelTarget target : zentrova::kernels::CompiledTargets())
      if (table == zentrova::kernels::TargetName(target))
        chosen = zentrova::kernels::RunKernelTarget(target);
    if (!chosen) {
      std::printf("table %s skipped: not in this build or not run by this processor\n",
                  table.c_str());
      return 0;
    }
#else
    std::fprintf(stderr, "--table needs the build on the static core\n");
    return 2;
#endif
  }

  std::vector<std::vector<uint8_t>> prints;
  for (const char* set : kSets)
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression = 1; impression <= 8; ++impression) {
        const std::filesystem::path path =
            std::filesystem::path(data) / (std::string(set) + "_280x320") /
            (std::to_string(finger) + "_" + std::to_string(impression) + ".pgm");
        if (auto image = zentrova_io::ReadPgm(path.string()))
          if (image->width == 280 && image->height == 320) prints.push_back(image->pixels);
      }
  if (prints.empty()) {
    std::printf("real fingerprint images not found in %s: skipped\n", data.c_str());
    return 0;
  }

  std::vector<double> total;
  std::vector<double> stage[kStageCount];
  std::vector<double> minutiae;  // from the skeleton to the template
  std::vector<uint8_t> image;
  uint8_t feature[480];
  for (int sweep = 0; sweep < repeat; ++sweep)
    for (const std::vector<uint8_t>& print : prints) {
      image = print;
      Run run;
      run.start = Clock::now();
      const int32_t result =
          ExtractFeaturesObserved(image.data(), 280, 320, feature, Observe, &run);
      const Clock::time_point end = Clock::now();
      if (result != ZENTROVA_OK && result != ZENTROVA_REJECTED) {
        std::fprintf(stderr, "extraction failed: %d\n", int(result));
        return 1;
      }
      total.push_back(Microseconds(end - run.start));
      Clock::time_point from = run.start;
      for (int s = 0; s < run.next; ++s) {
        stage[s].push_back(Microseconds(run.at[s] - from));
        from = run.at[s];
      }
      if (run.next == kStageCount) minutiae.push_back(Microseconds(end - from));
    }
  std::printf("prints %zu median_us %.1f", prints.size(), Median(total));
  for (int s = 0; s < kStageCount; ++s) std::printf(" %s %.1f", kStages[s][0], Median(stage[s]));
  std::printf(" minutiae %.1f", Median(minutiae));
  std::printf("\n");
  return 0;
}
