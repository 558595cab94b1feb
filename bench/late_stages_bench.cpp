// The stages after ridge enhancement on one real print (skipped when the data
// folder is absent): ridge-map cleanup, singular points, thinning and the
// minutia stages, each alone on the images the extraction handed it.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../tests/stage_recorder.h"
#include "../tests/stage_workspace.h"
#include "../tools/pgm_io.h"
#include "extract/enhance/central_ridge_density.h"
#include "extract/enhance/fill_white_islands.h"
#include "extract/enhance/find_singular_points.h"
#include "extract/enhance/majority_filter_3x3.h"
#include "extract/enhance/thin_ridges.h"
#include "extract/enhance/whiten_background.h"
#include "extract/extract_features.h"
#include "extract/minutiae/bridge_ridge_breaks.h"
#include "extract/minutiae/detect_minutiae.h"
#include "template/feature_template.h"

namespace {

using namespace zentrova;

// Every published image of one extraction of the bench print, by stage name.
using Published = std::map<std::string, RowImage>;

const std::optional<Published>& BenchImages() {
  static const std::optional<Published> images = []() -> std::optional<Published> {
    const std::filesystem::path path =
        std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320" / "101_1.pgm";
    auto print = zentrova_io::ReadPgm(path.string());
    if (!print) return std::nullopt;
    return std::move(zentrova_test::RecordStages(print->pixels).images);
  }();
  return images;
}

struct LateStage {
  const char* name;
  const char* input;  // the published image the stage rewrites
  std::function<void(RowImage&, const RowImage& orientation)> run;
};

const LateStage kStages[] = {
    {"MajorityFilter3x3", "rebinarize-by-density",
     [](RowImage& image, const RowImage&) {
       MajorityFilter3x3(image, zentrova_test::StageWorkspace());
     }},
    {"FillWhiteIslands", "majority-filter-3x3",
     [](RowImage& image, const RowImage& orientation) {
       FillWhiteIslands(orientation, image, zentrova_test::StageWorkspace());
     }},
    {"WhitenBackground", "fill-white-islands",
     [](RowImage& image, const RowImage& orientation) { WhitenBackground(image, orientation); }},
    {"FindSingularPoints", "flat-regions",
     [](RowImage& flat, const RowImage& orientation) {
       SingularOutputArea output;
       FindSingularPoints(orientation, flat, output);
       benchmark::DoNotOptimize(output);
     }},
    {"ThinRidges", "ridge-map",
     [](RowImage& image, const RowImage&) {
       ThinRidges(image, {.max_iterations = 12}, zentrova_test::StageWorkspace());
     }},
    {"BridgeRidgeBreaks", "skeleton",
     [](RowImage& skeleton, const RowImage& orientation) {
       BridgeRidgeBreaks(orientation, skeleton);
     }},
    {"DetectMinutiae", "bridged-skeleton",
     [](RowImage& skeleton, const RowImage& orientation) {
       MinutiaList list;
       DetectMinutiae(list, orientation, skeleton);
       benchmark::DoNotOptimize(list);
     }},
    {"CentralRidgeDensity", "ridge-map",
     [](RowImage& ridge_map, const RowImage& orientation) {
       // Without typed points the centre is the foreground's centroid.
       benchmark::DoNotOptimize(
           CentralRidgeDensity(SingularList{}, orientation, {.half_size = 64}, ridge_map));
     }},
};

// One stage by its index in kStages (the copy of its input is timed too).
void BM_LateStage(benchmark::State& state) {
  const LateStage& stage = kStages[state.range(0)];
  const std::optional<Published>& images = BenchImages();
  if (!images) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  const RowImage& input = images->at(stage.input);
  const RowImage& orientation = images->at("refresh-orientation");
  RowImage work = *NewRowImage(input.width(), input.height());
  for (auto _ : state) {
    CopyRowImage(work, input);
    stage.run(work, orientation);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetLabel(stage.name);
}
BENCHMARK(BM_LateStage)->DenseRange(0, std::size(kStages) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
