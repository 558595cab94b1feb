#include "extract/extract_features.h"

#include <cstring>
#include <optional>

#include "extract/enhance/binarize_by_density.h"
#include "extract/enhance/binarize_local_mean.h"
#include "extract/enhance/central_ridge_density.h"
#include "extract/enhance/fill_white_islands.h"
#include "extract/enhance/find_singular_points.h"
#include "extract/enhance/majority_filter_3x3.h"
#include "extract/enhance/refresh_orientation.h"
#include "extract/enhance/resmooth_binary.h"
#include "extract/enhance/ridge_density_map.h"
#include "extract/enhance/smooth_along_orientation.h"
#include "extract/enhance/smooth_by_level.h"
#include "extract/enhance/thin_ridges.h"
#include "extract/enhance/whiten_background.h"
#include "extract/extract_types.h"
#include "extract/frontend/block_orientation.h"
#include "extract/frontend/build_singular_list.h"
#include "extract/frontend/find_singular_blocks.h"
#include "extract/frontend/mark_saturated_border.h"
#include "extract/frontend/mark_weak_blocks.h"
#include "extract/frontend/normalize_contrast.h"
#include "extract/frontend/pixel_orientation.h"
#include "extract/frontend/segment_by_coherence.h"
#include "extract/minutiae/bridge_ridge_breaks.h"
#include "extract/minutiae/classify_pattern.h"
#include "extract/minutiae/compact_minutiae.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/drop_facing_bifurcations.h"
#include "extract/minutiae/filter_minutiae.h"
#include "extract/minutiae/minutia_anisotropy.h"
#include "extract/minutiae/ridge_spacing.h"
#include "extract/minutiae/sort_minutiae_by_centre.h"
#include "image/neighbourhood_filters.h"
#include "image/row_image.h"
#include "image/workspace.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

// A capture whose contrast spread lies outside this range is smoothed once
// more before normalization, and once more after it.
constexpr int kLowContrastSpread = 66;
constexpr int kHighContrastSpread = 169;

// The driver's five working images, in one reservation. Three of them hold
// one thing after another; each stage below names what it reads and writes
// by a reference to the image that holds it from that point on.
struct WorkingImages {
  RowImage anisotropy;   // a copy of the input, then the per-pixel anisotropy
  RowImage gray;         // the capture, its smoothed and binarized forms, then the ridge map
  RowImage scratch;      // local mean, normalized image, coherence, density, then the skeleton
  RowImage flat;         // flat-region marks
  RowImage orientation;  // direction codes with the background bit
};

// Taken first, before any stage's scratch memory.
std::optional<WorkingImages> TakeWorkingImages(Workspace& workspace) {
  WorkingImages w;
  RowImage* const images[] = {&w.anisotropy, &w.gray, &w.scratch, &w.flat, &w.orientation};
  for (RowImage* image : images) {
    std::optional<RowImage> taken = NewRowImage(kImageWidth, kImageHeight, workspace);
    if (!taken) return std::nullopt;
    *image = std::move(*taken);
  }
  FillRowImage(w.flat, 0);
  FillRowImage(w.orientation, 0);
  return w;
}

// The first group of singular points goes into the template.
void TakeSingularPoints(FeatureTemplate& feature, const SingularOutputArea& output) {
  feature.singular_count = output.Count(0);
  for (int i = 0; i < feature.singular_count; ++i) feature.singular[i] = output.Point(0, i);
}

void TakeMinutiae(FeatureTemplate& feature, const MinutiaList& list) {
  feature.minutia_count = list.count < kMaxMinutiae ? list.count : kMaxMinutiae;
  for (int i = 0; i < feature.minutia_count; ++i) {
    const MinutiaEntry& m = list.entries[i];
    feature.minutiae[i] = {m.x, m.y, m.deviation, m.kind, m.direction};
  }
}

// Front end: contrast check, border marking, normalization and quality gate,
// block and pixel orientation fields, the singular list and segmentation.
// Returns 1 to go on, 0 when the quality gate rejects the capture, -201 when
// the block maps cannot be had.
int RunFrontEnd(WorkingImages& w, SingularList& singular_list, Workspace& workspace,
                const StageObserver& observer) {
  RowImage& capture = w.gray;
  const int spread = ContrastSpread(capture);
  const bool smoothed = spread < kLowContrastSpread || spread > kHighContrastSpread;
  if (smoothed) Mean3x3(capture, workspace);
  observer.Publish("contrast-checked", capture);

  RowImage& local_mean = w.scratch;
  CopyRowImage(local_mean, capture);
  MarkSaturatedBorder(local_mean, w.orientation, {});
  observer.Publish("saturated-border", w.orientation);
  const NormalizeContrastParameters normalization;
  BoxMean(local_mean, normalization.local_mean_radius, workspace);
  observer.Publish("box-mean", local_mean);
  RowImage& normalized = w.scratch;
  if (NormalizeContrast(normalized, capture, normalization, workspace) == 0)
    return ZENTROVA_REJECTED;
  observer.Publish("normalized", normalized);
  Mean3x3(normalized, workspace);
  if (smoothed) Mean3x3(normalized, workspace);
  observer.Publish("normalized-mean-3x3", normalized);

  SingularBlockList singular_blocks;
  {
    const Workspace::Scope scope(workspace);
    auto block_coherence = NewZeroRowImage(kBlockColumns, kBlockRows, workspace);
    auto block_direction = NewZeroRowImage(kBlockColumns, kBlockRows, workspace);
    if (!block_coherence || !block_direction) return ZENTROVA_NO_MEMORY;
    BlockOrientation(*block_coherence, *block_direction, normalized, {}, workspace);
    observer.Publish("block-coherence", *block_coherence);
    MarkWeakBlocks(*block_coherence, *block_direction, {});
    observer.Publish("block-direction", *block_direction);
    FindSingularBlocks(singular_blocks, *block_direction);
  }
  PixelOrientation(normalized, w.orientation, {}, w.anisotropy.data(), workspace);
  const RowImage& coherence = w.scratch;
  observer.Publish("orientation", w.orientation);
  observer.Publish("coherence", coherence);
  BuildSingularList(singular_list, singular_blocks, w.orientation);
  SegmentByCoherence(coherence, w.orientation, singular_list, {}, workspace);
  observer.Publish("segmented", w.orientation);
  return ZENTROVA_OK;
}

// Ridge enhancement: oriented smoothing, density-steered binarization,
// re-smoothing along refreshed directions, binarization again and cleanup,
// leaving the black-and-white ridge map in the gray image.
void EnhanceRidges(WorkingImages& w, const SingularList& singular_list, Workspace& workspace,
                   const StageObserver& observer) {
  RowImage& smoothed = w.gray;
  SmoothAlongOrientation(w.orientation, smoothed, workspace);
  observer.Publish("smooth-along-orientation", smoothed);
  Mean3x3(smoothed, workspace);
  observer.Publish("smoothed-mean-3x3", smoothed);

  RowImage& density = w.scratch;
  BinarizeLocalMean(density, smoothed, w.orientation, {}, workspace);
  observer.Publish("binarize-local-mean", density);
  const RidgeDensityMapParameters density_map;
  RidgeDensityMap(density, w.orientation, density_map, workspace);
  observer.Publish("ridge-density-map", density);
  BoxMean(density, density_map.smoothing_radius, workspace);
  observer.Publish("ridge-density-box-mean", density);

  RowImage& binary = w.gray;
  BinarizeByDensity(binary, density, w.orientation, {}, workspace);
  observer.Publish("binarize-by-density", binary);
  RowImage& resmoothed = w.gray;
  ResmoothBinary(resmoothed, w.orientation, {}, workspace);
  observer.Publish("resmooth-binary", resmoothed);
  // The density image takes each pixel's smoothing level in its low bits.
  RowImage& density_and_levels = w.scratch;
  RefreshOrientation(resmoothed, density_and_levels, w.orientation, singular_list, {}, w.flat,
                     workspace);
  observer.Publish("refresh-orientation", w.orientation);
  observer.Publish("flat-regions", w.flat);
  SmoothByLevel(density_and_levels, w.orientation, resmoothed, workspace);
  observer.Publish("smooth-by-level", resmoothed);

  RowImage& ridge_map = w.gray;
  BinarizeByDensity(ridge_map, density_and_levels, w.orientation, {}, workspace);
  observer.Publish("rebinarize-by-density", ridge_map);
  MajorityFilter3x3(ridge_map, workspace);
  observer.Publish("majority-filter-3x3", ridge_map);
  FillWhiteIslands(w.orientation, ridge_map, workspace);
  observer.Publish("fill-white-islands", ridge_map);
  WhitenBackground(ridge_map, w.orientation);
  observer.Publish("ridge-map", ridge_map);
}

// Minutiae of the skeleton: bridging, detection with directions, pruning.
void FindMinutiae(WorkingImages& w, const SingularList& singular_list, MinutiaList& minutiae,
                  const StageObserver& observer) {
  RowImage& skeleton = w.scratch;
  BridgeRidgeBreaks(w.orientation, skeleton);
  observer.Publish("bridged-skeleton", skeleton);
  DetectMinutiae(minutiae, w.orientation, skeleton);
  DropFacingBifurcations(minutiae, skeleton);
  FilterMinutiae(minutiae, w.orientation, singular_list);
  CompactMinutiae(minutiae);
  MinutiaAnisotropy(minutiae, w.anisotropy.data(), kImageWidth, kImageHeight);
}

}  // namespace

// The caller's image is left as it came on success and on the early
// rejections; a capture without minutiae hands back the ridge map instead.
// The anisotropy image starts as a copy of the input, so that it holds
// exactly what the input buffer would if the anisotropy were written there.
int ExtractFeatures(uint8_t* image, uint8_t* feature, const StageObserver& observer) {
  std::optional<Workspace> reserved = Workspace::Reserve(kExtractionWorkspaceBytes);
  if (!reserved) {
    std::memset(feature, 0, kTemplateSize);
    return ZENTROVA_NO_MEMORY;
  }
  return ExtractFeaturesIn(*reserved, image, feature, observer);
}

int ExtractFeaturesIn(Workspace& workspace, uint8_t* image, uint8_t* feature,
                      const StageObserver& observer) {
  std::memset(feature, 0, kTemplateSize);
  std::optional<WorkingImages> images = TakeWorkingImages(workspace);
  if (!images) return ZENTROVA_NO_MEMORY;
  WorkingImages& w = *images;
  // A stage that found no room in the reservation has left its output as it
  // was: the run then reports exhausted memory, never a result of it.
  const auto exhausted = [&] {
    if (!workspace.exhausted()) return false;
    std::memset(feature, 0, kTemplateSize);
    return true;
  };
  LoadRowImage(w.anisotropy, image);
  LoadRowImage(w.gray, image);
  observer.Publish("input", w.gray);

  SingularList singular_list;
  const int front_end = RunFrontEnd(w, singular_list, workspace, observer);
  if (exhausted()) return ZENTROVA_NO_MEMORY;
  if (front_end != ZENTROVA_OK) return front_end;
  EnhanceRidges(w, singular_list, workspace, observer);

  const RowImage& ridge_map = w.gray;
  RowImage& skeleton = w.scratch;
  CopyRowImage(skeleton, ridge_map);
  // The template is built as a value and encoded once, at the end.
  FeatureTemplate value;
  const int ridge_density = CentralRidgeDensity(singular_list, w.orientation, {}, skeleton);
  value.ridge_density = static_cast<int16_t>(ridge_density & 255);
  SingularOutputArea singular_output;
  FindSingularPoints(w.orientation, w.flat, singular_output);
  observer.Publish("flat-regions-left", w.flat);
  TakeSingularPoints(value, singular_output);
  ThinRidges(skeleton, {}, workspace);
  observer.Publish("skeleton", skeleton);

  MinutiaList minutiae;
  FindMinutiae(w, singular_list, minutiae, observer);
  if (exhausted()) return ZENTROVA_NO_MEMORY;
  if (minutiae.count <= 0) {
    // The header found so far is handed back, not scrambled.
    EncodeTemplate(value, feature);
    StoreRowImage(image, ridge_map);
    return ZENTROVA_REJECTED;
  }
  TakeMinutiae(value, minutiae);

  value.pattern_class =
      static_cast<int16_t>(ClassifyPattern(value, skeleton, w.orientation, workspace));
  value.ridge_spacing =
      static_cast<int16_t>(RidgeSpacing(ridge_map, w.orientation, singular_output));
  SortMinutiaeByCentre(value);
  if (exhausted()) return ZENTROVA_NO_MEMORY;

  EncodeTemplate(value, feature);
  ApplyKeystream(feature, feature, kTemplateSize);
  return ZENTROVA_OK;
}

}  // namespace zentrova
