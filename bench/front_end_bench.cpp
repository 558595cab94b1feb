// The extraction front end on one real print (skipped when the data folder
// is absent): the whole sequence from the contrast check to segmentation,
// and its three window stages alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "../tests/stage_workspace.h"
#include "../tools/pgm_io.h"
#include "extract/extract_types.h"
#include "extract/frontend/block_orientation.h"
#include "extract/frontend/build_singular_list.h"
#include "extract/frontend/find_singular_blocks.h"
#include "extract/frontend/mark_saturated_border.h"
#include "extract/frontend/mark_weak_blocks.h"
#include "extract/frontend/normalize_contrast.h"
#include "extract/frontend/pixel_orientation.h"
#include "extract/frontend/segment_by_coherence.h"
#include "image/neighbourhood_filters.h"

namespace {

using namespace zentrova;

// The print's pixels and the images the front end works on.
struct FrontEnd {
  // Kept apart from gray because the smoothing in Run overwrites gray; each run and each
  // single-stage benchmark reloads from here.
  std::vector<uint8_t> print;
  std::vector<uint8_t> anisotropy = std::vector<uint8_t>(size_t(kImageWidth) * kImageHeight);
  RowImage gray = *NewRowImage(kImageWidth, kImageHeight);
  RowImage scratch = *NewRowImage(kImageWidth, kImageHeight);
  RowImage orientation = *NewZeroRowImage(kImageWidth, kImageHeight);
  BlockMap block_coherence = *NewZeroRowImage(kBlockColumns, kBlockRows);
  BlockMap block_direction = *NewZeroRowImage(kBlockColumns, kBlockRows);
  SingularBlockList blocks;
  SingularBlockList singular_blocks;  // as found, before grouping consumes them
  SingularList points;

  // Gives nullopt before any image is allocated when the print cannot be read.
  static std::optional<FrontEnd> Load() {
    const auto image = zentrova_io::ReadPgm(
        (std::filesystem::path(ZENTROVA_DATA_DIR) / "FVC2002_DB1_B_280x320" / "101_1.pgm")
            .string());
    if (!image) return std::nullopt;
    FrontEnd f;
    f.print = image->pixels;
    return f;
  }

  // Contrast check to segmentation, as the extraction runs it.
  int Run() {
    // Every run starts from the raw pixels and a cleared orientation image, so repeated calls on
    // one object do the same work and do not build on the last result.
    LoadRowImage(gray, print.data());
    FillRowImage(orientation, 0);
    const int spread = ContrastSpread(gray);
    // Spreads from 66 to 169 are left alone: 65 and 170 are smoothed, 66 and 169 are not. The
    // decision is kept because it also adds a second smoothing after normalization.
    const bool smoothed = spread < 66 || spread > 169;
    if (smoothed) Mean3x3(gray, zentrova_test::StageWorkspace());
    // Marking and the box mean work on this copy, so gray still holds the image without the box
    // mean when NormalizeContrast takes the two together.
    CopyRowImage(scratch, gray);
    MarkSaturatedBorder(scratch, orientation, {.reach = 32});
    BoxMean(scratch, 4, zentrova_test::StageWorkspace());
    // A zero result ends the run here, leaving the block maps, singular lists and anisotropy as
    // they were before the call.
    if (NormalizeContrast(scratch, gray, {.half = 32}, zentrova_test::StageWorkspace()) == 0)
      return 0;
    Mean3x3(scratch, zentrova_test::StageWorkspace());
    if (smoothed) Mean3x3(scratch, zentrova_test::StageWorkspace());
    BlockOrientation(block_coherence, block_direction, scratch, {.energy_factor = 17},
                     zentrova_test::StageWorkspace());
    // Must follow BlockOrientation, which supplies both maps, and precede FindSingularBlocks,
    // which searches the direction map as this step leaves it.
    MarkWeakBlocks(block_coherence, block_direction, {.limit = 207});
    FindSingularBlocks(blocks, block_direction);
    // Has to be taken before BuildSingularList uses up blocks; BM_BuildSingularList starts from
    // this copy.
    singular_blocks = blocks;
    PixelOrientation(scratch, orientation, {.half = 12}, anisotropy.data(),
                     zentrova_test::StageWorkspace());
    // The list outlives a run, so its count is reset to keep points of an earlier run out of this
    // one.
    points.count = 0;
    // Needs the per-pixel field from PixelOrientation, and SegmentByCoherence needs the points
    // found here, so these three calls cannot change places.
    BuildSingularList(points, blocks, orientation);
    SegmentByCoherence(scratch, orientation, points, {.half = 16, .limit = 196},
                       zentrova_test::StageWorkspace());
    return 1;
  }
};

// On an empty result the skip has already been reported to the benchmark state, so callers just
// return.
std::optional<FrontEnd> Prepared(benchmark::State& state) {
  std::optional<FrontEnd> f = FrontEnd::Load();
  if (!f) state.SkipWithError("real fingerprint images not found");
  return f;
}

void BM_FrontEnd(benchmark::State& state) {
  auto f = Prepared(state);
  if (!f) return;
  for (auto _ : state) benchmark::DoNotOptimize(f->Run());
}
BENCHMARK(BM_FrontEnd)->Unit(benchmark::kMillisecond);

// Times the stage on the raw print, without the border marking and smoothing that come before it
// in Run.
void BM_NormalizeContrast(benchmark::State& state) {
  auto f = Prepared(state);
  if (!f) return;
  LoadRowImage(f->gray, f->print.data());
  for (auto _ : state) {
    // Restores the input, which the stage rewrites in place; without this each iteration would
    // normalize the result of the one before. The copy is part of the measured time.
    CopyRowImage(f->scratch, f->gray);
    benchmark::DoNotOptimize(
        NormalizeContrast(f->scratch, f->gray, {.half = 32}, zentrova_test::StageWorkspace()));
  }
}
BENCHMARK(BM_NormalizeContrast)->Unit(benchmark::kMillisecond);

void BM_PixelOrientation(benchmark::State& state) {
  auto f = Prepared(state);
  if (!f) return;
  LoadRowImage(f->gray, f->print.data());
  for (auto _ : state) {
    CopyRowImage(f->scratch, f->gray);
    // Only scratch is restored between iterations; orientation and anisotropy are reused as output
    // buffers.
    PixelOrientation(f->scratch, f->orientation, {.half = 12}, f->anisotropy.data(),
                     zentrova_test::StageWorkspace());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PixelOrientation)->Unit(benchmark::kMillisecond);

void BM_BlockOrientation(benchmark::State& state) {
  auto f = Prepared(state);
  if (!f) return;
  // Fills the block maps once before timing. Run may leave gray smoothed, so the next line puts
  // the raw print back.
  f->Run();
  LoadRowImage(f->gray, f->print.data());
  for (auto _ : state) {
    BlockOrientation(f->block_coherence, f->block_direction, f->gray, {.energy_factor = 17},
                     zentrova_test::StageWorkspace());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlockOrientation)->Unit(benchmark::kMillisecond);

// The singular list from the print's own singular blocks and field.
void BM_BuildSingularList(benchmark::State& state) {
  auto f = Prepared(state);
  if (!f) return;
  // Supplies the singular blocks and the orientation field, the latter as it stands after
  // segmentation.
  f->Run();
  const SingularBlockList blocks = f->singular_blocks;
  for (auto _ : state) {
    // Grouping uses up its block list, so each iteration gets a fresh one, and an empty point list
    // with it.
    SingularBlockList consumed = blocks;
    SingularList points;
    BuildSingularList(points, consumed, f->orientation);
    benchmark::DoNotOptimize(points);
  }
  // Reports the count from the untimed Run, since the lists built in the loop are local to it.
  state.counters["points"] = double(f->points.count);
}
BENCHMARK(BM_BuildSingularList)->Unit(benchmark::kMillisecond);

void BM_SegmentByCoherence(benchmark::State& state) {
  auto f = Prepared(state);
  if (!f) return;
  // Run already ends with a segmentation, so the timed calls repeat the stage on images and points
  // it has been through once.
  f->Run();
  for (auto _ : state) {
    SegmentByCoherence(f->scratch, f->orientation, f->points, {.half = 16, .limit = 196},
                       zentrova_test::StageWorkspace());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SegmentByCoherence)->Unit(benchmark::kMillisecond);

}  // namespace
