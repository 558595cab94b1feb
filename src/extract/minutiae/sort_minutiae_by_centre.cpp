/*
 * Orders a template's minutiae by distance from a centre point, in place. FindCentre picks that
 * point, and SortMinutiaeByCentre computes one squared distance per minutia before sorting. With
 * neither cores nor minutiae the template is left untouched.
 */
#include "extract/minutiae/sort_minutiae_by_centre.h"

#include <array>
#include <utility>

namespace zentrova {
namespace {

struct Centre {
  int x = 0;
  int y = 0;
};

// Mean of the cores, else of the minutiae; false when there is neither.
bool FindCentre(const FeatureTemplate& feature, Centre& centre) {
  int sum_x = 0;
  int sum_y = 0;
  int cores = 0;
  for (int i = 0; i < feature.singular_count; ++i) {
    const TemplatePoint& p = feature.singular[i];
    if (p.direction < 0) continue;
    sum_x += p.x;
    sum_y += p.y;
    ++cores;
  }
  if (cores > 0) {
    centre = {sum_x / cores, sum_y / cores};
    return true;
  }
  // No core was added, so both sums are still zero and can be reused.
  const int count = feature.minutia_count;
  if (count == 0) return false;
  for (int i = 0; i < count; ++i) {
    sum_x += feature.minutiae[i].x;
    sum_y += feature.minutiae[i].y;
  }
  centre = {sum_x / count, sum_y / count};
  return true;
}

}  // namespace

void SortMinutiaeByCentre(FeatureTemplate& feature) {
  Centre centre;
  if (!FindCentre(feature, centre)) return;
  const int count = feature.minutia_count;
  std::array<int64_t, kMaxMinutiae> keys{};
  for (int i = 0; i < count; ++i) {
    const int64_t dx = feature.minutiae[i].x - centre.x;
    const int64_t dy = feature.minutiae[i].y - centre.y;
    keys[i] = dx * dx + dy * dy;
  }
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      // Keys move together with their minutiae. Ties can still change order through a third entry:
      // keys 5, 5, 3 swap first and last, which puts the second 5 ahead of the first.
      if (keys[j] < keys[i]) {
        std::swap(feature.minutiae[i], feature.minutiae[j]);
        std::swap(keys[i], keys[j]);
      }
    }
  }
}

}  // namespace zentrova
