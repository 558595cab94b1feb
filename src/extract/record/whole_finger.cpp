#include "extract/record/whole_finger.h"

#include <algorithm>
#include <optional>

#include "extract/enhance/binarize_by_density.h"
#include "extract/enhance/binarize_local_mean.h"
#include "extract/enhance/fill_white_islands.h"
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
#include "extract/minutiae/compact_minutiae.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/minutiae/drop_facing_bifurcations.h"
#include "extract/minutiae/filter_minutiae.h"
#include "extract/minutiae/minutia_anisotropy.h"
#include "extract/record/background_distance.h"
#include "extract/record/minutia_quality.h"
#include "extract/record/short_ending_directions.h"
#include "image/neighbourhood_filters.h"
#include "image/orientation_codes.h"
#include "image/row_image.h"
#include "template/feature_template.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

// The same contrast rule as the template extraction.
constexpr int kLowContrastSpread = 66;
constexpr int kHighContrastSpread = 169;

// The pixel orientation window one pixel wider each way than the template
// path's (27 x 27) and a stricter "clear direction" for the segmentation
// (coherence below 180, not 196): a steadier field on the poorer prints and
// less of their smeared edges taken for print. On the originals of the
// real sets the record matcher's FNMR at FMR 1e-3 goes from 5.7 % to 4.3 %;
// neighbouring values (half 12..14, limit 176..188) give 4.2 to 4.6 %.
constexpr PixelOrientationParameters kOrientation{.half = 13};
constexpr SegmentByCoherenceParameters kSegmentation{.half = 16, .limit = 180};

// Chamfer distances to the background of at most this many pixels.
constexpr int kBorderBand = 6;

// An image with less print than this (pixels at 500 dpi, about 6 x 6 mm),
// fewer minutiae or a lower finger quality holds no usable finger.
constexpr int kMinForeground = 120 * 120;
constexpr int kMinMinutiae = 6;
constexpr int kMinFingerQuality = 10;

// Room for the stages beside the five working images: their row buffers
// grow with the width, their block maps with the area (a sixteenth covers
// them with room to spare). No size takes more than about 60% of this room
// (the tests run the extremes).
constexpr std::size_t kStageBytesPerColumn = 1024;
constexpr std::size_t kStageAreaShift = 4;
constexpr std::size_t kStageBytesFixed = std::size_t{256} << 10;

struct WorkingImages {
  RowImage anisotropy;   // the per-pixel anisotropy
  RowImage gray;         // the capture, its smoothed and binarized forms, then the ridge map
  RowImage scratch;      // local mean, normalized image, coherence, density, then the skeleton
  RowImage flat;         // flat-region marks, then the distance to the background
  RowImage orientation;  // direction codes with the background bit
};

std::optional<WorkingImages> TakeWorkingImages(int width, int height, Workspace& workspace) {
  WorkingImages w;
  RowImage* const images[] = {&w.anisotropy, &w.gray, &w.scratch, &w.flat, &w.orientation};
  for (RowImage* image : images) {
    std::optional<RowImage> taken = NewRowImage(width, height, workspace);
    if (!taken) return std::nullopt;
    *image = std::move(*taken);
  }
  FillRowImage(w.flat, 0);
  FillRowImage(w.orientation, 0);
  return w;
}

// The template extraction's front end over the whole image, without its
// quality gate: here the print is judged by what it yields.
bool RunFrontEnd(WorkingImages& w, SingularList& singular_list, Workspace& workspace) {
  RowImage& capture = w.gray;
  const int spread = ContrastSpread(capture);
  const bool smoothed = spread < kLowContrastSpread || spread > kHighContrastSpread;
  if (smoothed) Mean3x3(capture, workspace);

  RowImage& local_mean = w.scratch;
  CopyRowImage(local_mean, capture);
  MarkSaturatedBorder(local_mean, w.orientation, {});
  const NormalizeContrastParameters normalization;
  BoxMean(local_mean, normalization.local_mean_radius, workspace);
  RowImage& normalized = w.scratch;
  NormalizeContrast(normalized, capture, normalization, workspace);
  Mean3x3(normalized, workspace);
  if (smoothed) Mean3x3(normalized, workspace);

  SingularBlockList singular_blocks;
  {
    const Workspace::Scope scope(workspace);
    const int columns = normalized.width() / kBlockSize;
    const int rows = normalized.height() / kBlockSize;
    auto block_coherence = NewZeroRowImage(columns, rows, workspace);
    auto block_direction = NewZeroRowImage(columns, rows, workspace);
    if (!block_coherence || !block_direction) return false;
    BlockOrientation(*block_coherence, *block_direction, normalized, {}, workspace);
    MarkWeakBlocks(*block_coherence, *block_direction, {});
    FindSingularBlocks(singular_blocks, *block_direction);
  }
  PixelOrientation(normalized, w.orientation, kOrientation, w.anisotropy.data(), workspace);
  const RowImage& coherence = w.scratch;
  BuildSingularList(singular_list, singular_blocks, w.orientation);
  SegmentByCoherence(coherence, w.orientation, singular_list, kSegmentation, workspace);
  return true;
}

// The template extraction's ridge enhancement, leaving the ridge map in the
// gray image.
void EnhanceRidges(WorkingImages& w, const SingularList& singular_list, Workspace& workspace) {
  RowImage& smoothed = w.gray;
  SmoothAlongOrientation(w.orientation, smoothed, workspace);
  Mean3x3(smoothed, workspace);

  RowImage& density = w.scratch;
  BinarizeLocalMean(density, smoothed, w.orientation, {}, workspace);
  const RidgeDensityMapParameters density_map;
  RidgeDensityMap(density, w.orientation, density_map, workspace);
  BoxMean(density, density_map.smoothing_radius, workspace);

  RowImage& binary = w.gray;
  BinarizeByDensity(binary, density, w.orientation, {}, workspace);
  ResmoothBinary(binary, w.orientation, {}, workspace);
  RowImage& density_and_levels = w.scratch;
  RefreshOrientation(binary, density_and_levels, w.orientation, singular_list, {}, w.flat,
                     workspace);
  SmoothByLevel(density_and_levels, w.orientation, binary, workspace);

  RowImage& ridge_map = w.gray;
  BinarizeByDensity(ridge_map, density_and_levels, w.orientation, {}, workspace);
  MajorityFilter3x3(ridge_map, workspace);
  FillWhiteIslands(w.orientation, ridge_map, workspace);
  WhitenBackground(ridge_map, w.orientation);
}

// Sets (or clears again) the background bit of the print's pixels within
// kBorderBand pixels of the background or the image edge, so that the
// detection does not list the ridge endings the segmentation's edge cuts:
// over a whole finger they would fill its list long before the last rows.
// Every minutia there lies within the square of 8 pixels that the filters'
// background rule searches or within their 8 pixels of the image border,
// so it would be dropped anyway.
void MarkBorderBand(RowImage& orientation, const RowImage& distance, bool set) {
  for (int y = 0; y < orientation.height(); ++y) {
    uint8_t* marks = orientation.Row(y);
    const uint8_t* d = distance.Row(y);
    for (int x = 0; x < orientation.width(); ++x) {
      if (d[x] == 0 || d[x] > kBorderBand) continue;
      marks[x] = set ? uint8_t(marks[x] | kBackgroundBit) : uint8_t(marks[x] & ~kBackgroundBit);
    }
  }
}

}  // namespace

void KeepBestMinutiae(const FingerMinutia* found, int count, FingerMinutiae& finger) {
  if (count <= kMaxFingerMinutiae) {
    std::copy_n(found, count, finger.minutiae.begin());
    finger.count = count;
    return;
  }
  // The quality a minutia needs, and how many at exactly that quality fit.
  int at_quality[101] = {};
  for (int i = 0; i < count; ++i) ++at_quality[found[i].quality];
  int limit = 100;
  int above = 0;
  while (above + at_quality[limit] < kMaxFingerMinutiae) above += at_quality[limit--];
  int room_at_limit = kMaxFingerMinutiae - above;
  finger.count = 0;
  for (int i = 0; i < count; ++i) {
    const FingerMinutia& m = found[i];
    if (m.quality < limit) continue;
    if (m.quality == limit) {
      if (room_at_limit == 0) continue;
      --room_at_limit;
    }
    finger.minutiae[finger.count++] = m;
  }
}

std::size_t WholeFingerWorkspaceBytes(int width, int height) {
  const std::size_t area = std::size_t(width) * std::size_t(height);
  return 5 * (area + 64 + std::size_t(height) * sizeof(void*)) +
         kStageBytesPerColumn * std::size_t(width) + (area >> kStageAreaShift) + kStageBytesFixed;
}

int ExtractWholeFinger(const uint8_t* pixels, int width, int height, FingerMinutiae& finger,
                       Workspace& workspace) {
  finger = {};
  finger.width = width;
  finger.height = height;
  std::optional<WorkingImages> images = TakeWorkingImages(width, height, workspace);
  if (!images) return ZENTROVA_NO_MEMORY;
  WorkingImages& w = *images;
  LoadRowImage(w.gray, pixels);

  SingularList singular_list;
  if (!RunFrontEnd(w, singular_list, workspace) || workspace.exhausted()) return ZENTROVA_NO_MEMORY;
  EnhanceRidges(w, singular_list, workspace);
  RowImage& skeleton = w.scratch;
  CopyRowImage(skeleton, w.gray);
  ThinRidges(skeleton, {}, workspace);

  MinutiaList minutiae;
  BridgeRidgeBreaks(w.orientation, skeleton);
  RowImage& distance = w.flat;
  finger.foreground = BackgroundDistance(w.orientation, distance);
  MarkBorderBand(w.orientation, distance, true);
  DetectMinutiae(minutiae, w.orientation, skeleton);
  MarkBorderBand(w.orientation, distance, false);
  ShortEndingDirections(minutiae, skeleton);
  DropFacingBifurcations(minutiae, skeleton);
  FilterMinutiae(minutiae, w.orientation, singular_list);
  CompactMinutiae(minutiae);
  MinutiaAnisotropy(minutiae, w.anisotropy.data(), width, height);
  if (workspace.exhausted()) return ZENTROVA_NO_MEMORY;

  const int listed = ListedCount(minutiae);
  FingerMinutia* const found = workspace.Take<FingerMinutia>(std::size_t(std::max(1, listed)));
  if (found == nullptr) return ZENTROVA_NO_MEMORY;
  int64_t quality_sum = 0;
  for (int i = 0; i < listed; ++i) {
    const MinutiaEntry& m = minutiae.entries[i];
    FingerMinutia& f = found[i];
    f.x = m.x;
    f.y = m.y;
    f.direction = m.direction;
    f.kind = uint8_t(MinutiaKind(m) == kKindBifurcation ? kRecordBifurcation : kRecordEnding);
    f.quality =
        uint8_t(MinutiaQuality(m.deviation, m.kind & kAnisotropyMask, distance.At(m.x, m.y)));
    quality_sum += f.quality;
  }
  KeepBestMinutiae(found, listed, finger);
  finger.quality = listed > 0 ? int(quality_sum / listed) : 0;
  const bool usable = finger.foreground >= kMinForeground && finger.count >= kMinMinutiae &&
                      finger.quality >= kMinFingerQuality;
  return usable ? ZENTROVA_OK : ZENTROVA_REJECTED;
}

}  // namespace zentrova
