// The ridge-enhancement stages on one real print (skipped when the data folder
// is absent): the whole sequence, and each stage alone on the images the
// stages before it produced.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "../tests/stage_workspace.h"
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

// Empty when the print cannot be read; ImagesBeforeStage passes that on and the benchmarks skip.
std::optional<zentrova_io::GrayImage> BenchPrint() {
  const std::filesystem::path path =
      std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320" / "101_1.pgm";
  return zentrova_io::ReadPgm(path.string());
}

// The images the stages work on, as in the extraction driver.
struct Images {
  // NewImages fills these by position, so a change of order here has to be made there too.
  RowImage gray, scratch, flat, orientation;
};

// The first two images are not zeroed: they are filled by ImagesBeforeStage or CopyImages before a
// stage reads them.
Images NewImages() {
  return {*NewRowImage(kImageWidth, kImageHeight), *NewRowImage(kImageWidth, kImageHeight),
          *NewZeroRowImage(kImageWidth, kImageHeight), *NewZeroRowImage(kImageWidth, kImageHeight)};
}

// Copies all four images because the stages rewrite their inputs. The targets already exist, so
// the timed loops need no new images.
void CopyImages(Images& to, const Images& from) {
  CopyRowImage(to.gray, from.gray);
  CopyRowImage(to.scratch, from.scratch);
  CopyRowImage(to.flat, from.flat);
  CopyRowImage(to.orientation, from.orientation);
}

using Stage = std::function<void(Images&)>;

// The stages in the driver's order, with the driver's parameters.
const std::vector<Stage>& Stages() {
  // Being static, the list can be used by the lambdas without a capture and lives as long as they
  // do. It is empty, so RefreshOrientation runs without singular points.
  static const SingularList singular;
  static const std::vector<Stage> stages = {
      [](Images& i) {
        SmoothAlongOrientation(i.orientation, i.gray, zentrova_test::StageWorkspace());
      },
      [](Images& i) { Mean3x3(i.gray, zentrova_test::StageWorkspace()); },
      [](Images& i) {
        // From here to the box mean the work goes on in scratch, while gray keeps the smoothed
        // image; BinarizeByDensity then takes both.
        BinarizeLocalMean(i.scratch, i.gray, i.orientation, {.small_radius = 3, .large_radius = 7},
                          zentrova_test::StageWorkspace());
      },
      [](Images& i) {
        RidgeDensityMap(i.scratch, i.orientation, {.half_window = 16},
                        zentrova_test::StageWorkspace());
      },
      [](Images& i) { BoxMean(i.scratch, 16, zentrova_test::StageWorkspace()); },
      [](Images& i) {
        BinarizeByDensity(
            i.gray, i.scratch, i.orientation,
            {.upper = 130, .lower = 115, .small_radius = 3, .middle_radius = 5, .large_radius = 7},
            zentrova_test::StageWorkspace());
      },
      [](Images& i) {
        ResmoothBinary(i.gray, i.orientation, {.half = 12, .passes = 2},
                       zentrova_test::StageWorkspace());
      },
      [](Images& i) {
        // The one stage that is handed flat. The two stages after it use the orientation image as
        // this call leaves it.
        RefreshOrientation(i.gray, i.scratch, i.orientation, singular,
                           {.half = 12, .upper = 30, .lower = 20, .base = 0, .span = 4}, i.flat,
                           zentrova_test::StageWorkspace());
      },
      [](Images& i) {
        SmoothByLevel(i.scratch, i.orientation, i.gray, zentrova_test::StageWorkspace());
      },
      [](Images& i) {
        // Same call and parameters as at index 5, now on the images left by SmoothByLevel; a
        // change to one set of parameters probably belongs in both.
        BinarizeByDensity(
            i.gray, i.scratch, i.orientation,
            {.upper = 130, .lower = 115, .small_radius = 3, .middle_radius = 5, .large_radius = 7},
            zentrova_test::StageWorkspace());
      },
  };
  // The vector is built on the first call and shared afterwards, so calling this inside a timed
  // loop does not rebuild it.
  return stages;
}

// The images before stage `count` of the print, with a pixel orientation
// field of the print as the orientation image.
std::optional<Images> ImagesBeforeStage(size_t count) {
  const auto print = BenchPrint();
  if (!print) return std::nullopt;
  Images images = NewImages();
  LoadRowImage(images.gray, print->pixels.data());
  // PixelOrientation works on this copy, which keeps gray as the untouched print for the first
  // stage.
  CopyRowImage(images.scratch, images.gray);
  // The call needs somewhere to write the anisotropy, but no stage here reads it, so it is dropped
  // on return.
  std::vector<uint8_t> anisotropy(size_t(kImageWidth) * kImageHeight);
  PixelOrientation(images.scratch, images.orientation, {.half = 12}, anisotropy.data(),
                   zentrova_test::StageWorkspace());
  // Runs stages 0 to count - 1. A count of 0 gives the print and its field alone; a count of 7
  // stops after ResmoothBinary, ready for RefreshOrientation.
  for (size_t i = 0; i < count; ++i) Stages()[i](images);
  return images;
}

// The input is prepared once, outside the timing; the loop then measures all ten stages together
// with the copy that resets the images.
void BM_RidgeEnhancement(benchmark::State& state) {
  const std::optional<Images> input = ImagesBeforeStage(0);
  if (!input) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  Images work = NewImages();
  for (auto _ : state) {
    // Without this reset the second iteration would enhance an image that is already enhanced.
    CopyImages(work, *input);
    for (const Stage& stage : Stages()) stage(work);
    benchmark::DoNotOptimize(work.gray.data());
  }
}
BENCHMARK(BM_RidgeEnhancement)->Unit(benchmark::kMillisecond);

// One stage, by its index in the driver's order (the copy of its inputs is
// timed too; it costs a few microseconds).
void BM_RidgeEnhancementStage(benchmark::State& state) {
  const size_t index = size_t(state.range(0));
  // The earlier stages run here, untimed, so a late stage costs more to set up but is measured
  // alone.
  const std::optional<Images> input = ImagesBeforeStage(index);
  if (!input) {
    state.SkipWithError("real fingerprint images not found");
    return;
  }
  // Must follow the order of Stages(), since the same index picks the label and the stage. A stage
  // added there also needs a name here and a wider DenseRange below.
  static const char* const kNames[] = {"SmoothAlongOrientation",
                                       "Mean3x3",
                                       "BinarizeLocalMean",
                                       "RidgeDensityMap",
                                       "BoxMean16",
                                       "BinarizeByDensity",
                                       "ResmoothBinary",
                                       "RefreshOrientation",
                                       "SmoothByLevel",
                                       "BinarizeByDensity-again"};
  state.SetLabel(kNames[index]);
  Images work = NewImages();
  for (auto _ : state) {
    CopyImages(work, *input);
    Stages()[index](work);
    // A stage may leave its result in gray or in scratch, so both are kept alive for the compiler
    // whichever stage is running.
    benchmark::DoNotOptimize(work.gray.data());
    benchmark::DoNotOptimize(work.scratch.data());
  }
}
BENCHMARK(BM_RidgeEnhancementStage)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace
