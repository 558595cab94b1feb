/*
 * Measures ridge density as the share of foreground pixels near the print's centre that the edge
 * kernel counts as edges. The centre is found first, from the singular points or else from the
 * foreground mask. The window around it is then cut to the image, and its rows are summed. Without
 * a centre or any foreground the answer is 0.
 */
#include "extract/enhance/central_ridge_density.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// Listed points of this type take no part in placing the centre.
constexpr int kUntypedPoint = -1;

struct Centre {
  int x;
  int y;
};

// Mean position of the typed singular points, or of the foreground pixels
// when no point is typed; nothing when there is neither.
std::optional<Centre> FindCentre(const SingularList& list, const RowImage& orientation) {
  // 64 bits, because coordinate sums outgrow 32: a 2000 x 2000 foreground has an x sum of about
  // 4,000,000,000.
  int64_t sum_x = 0, sum_y = 0, count = 0;
  // The count is held to the array's size, and a negative one reads no points.
  const int listed = std::clamp(list.count, 0, int(list.points.size()));
  for (int i = 0; i < listed; ++i) {
    if (list.points[i].type == kUntypedPoint) continue;
    sum_x += list.points[i].x;
    sum_y += list.points[i].y;
    ++count;
  }
  // The sums are still zero here, since they grow only together with count, so points and pixels
  // never mix.
  if (count == 0) {
    const kernels::DensityKernels& kernels = kernels::BestKernels().density;
    for (int y = 0; y < orientation.height(); ++y) {
      const kernels::RowForeground row =
          kernels.count_foreground(orientation.Row(y), orientation.width());
      sum_x += row.column_sum;
      sum_y += row.count * y;
      count += row.count;
    }
  }
  if (count == 0) return std::nullopt;
  return Centre{int(sum_x / count), int(sum_y / count)};
}

}  // namespace

int CentralRidgeDensity(const SingularList& singular_list, const RowImage& orientation,
                        const CentralRidgeDensityParameters& parameters,
                        const RowImage& ridge_map) {
  const int half_size = parameters.half_size;
  const std::optional<Centre> centre = FindCentre(singular_list, orientation);
  if (!centre) return 0;
  const int64_t s = half_size;
  // With half_size 64 and the centre at x = 100 the columns run from 37 to 162, 126 in all. The
  // lower limit of 1 and the upper limit of size - 3 keep the 3 x 3 block of each pixel inside the
  // ridge map.
  const int64_t left = std::max<int64_t>(1, centre->x - s + 1);
  const int64_t right = std::min<int64_t>(centre->x + s - 2, ridge_map.width() - 3);
  const int64_t top = std::max<int64_t>(1, centre->y - s + 1);
  const int64_t bottom = std::min<int64_t>(centre->y + s - 2, ridge_map.height() - 3);
  int64_t foreground = 0, edges = 0;
  // An empty column range must not reach the kernel; an empty row range simply ends the loop at
  // once.
  if (left <= right) {
    const kernels::DensityKernels& kernels = kernels::BestKernels().density;
    for (int64_t y = top; y <= bottom; ++y) {
      const kernels::RowEdges row = kernels.count_edges(
          orientation.Row(int(y)), ridge_map.Row(int(y - 1)), ridge_map.Row(int(y)),
          ridge_map.Row(int(y + 1)), int(left), int(right));
      foreground += row.foreground;
      edges += row.edges;
    }
  }
  if (foreground == 0) return 0;
  // Truncates: 3000 edges among 4000 foreground pixels give 765000 / 4000 = 191.
  return int(edges * 255 / foreground);
}

}  // namespace zentrova
