/*
 * Sorts the minutia entries in place by squared distance from a centre found first. The keys are
 * computed once, then exchanged together with their entries. A template with neither cores nor
 * minutiae is left untouched.
 */
#include "extract/minutiae/sort_minutiae_by_centre.h"

#include <array>
#include <cstring>
#include <utility>

#include "extract/minutiae/template_fields.h"
#include "template/feature_template.h"

namespace zentrova {
namespace {

struct Centre {
  int x = 0;
  int y = 0;
};

// Mean of the cores, else of the minutiae; false when there is neither.
bool FindCentre(const uint8_t* feature, Centre& centre) {
  int sum_x = 0;
  int sum_y = 0;
  int cores = 0;
  for (int i = 0; i < SingularPointCount(feature); ++i) {
    const TemplatePoint p = SingularPointAt(feature, i);
    if (p.direction < 0) continue;
    sum_x += p.x;
    sum_y += p.y;
    ++cores;
  }
  if (cores > 0) {
    centre = {sum_x / cores, sum_y / cores};
    return true;
  }
  // Without cores both sums are still 0, so the minutiae can be added to them directly.
  const int count = MinutiaCount(feature);
  if (count == 0) return false;
  for (int i = 0; i < count; ++i) {
    sum_x += ReadInt16(feature + MinutiaOffset(i), kMinutiaX);
    sum_y += ReadInt16(feature + MinutiaOffset(i), kMinutiaY);
  }
  centre = {sum_x / count, sum_y / count};
  return true;
}

// i and j must differ, since memcpy may not overlap; the sort always passes j > i.
void SwapEntries(uint8_t* feature, int i, int j) {
  std::array<uint8_t, kMinutiaSize> held;
  std::memcpy(held.data(), feature + MinutiaOffset(i), kMinutiaSize);
  std::memcpy(feature + MinutiaOffset(i), feature + MinutiaOffset(j), kMinutiaSize);
  std::memcpy(feature + MinutiaOffset(j), held.data(), kMinutiaSize);
}

}  // namespace

void SortMinutiaeByCentre(uint8_t* feature) {
  Centre centre;
  if (!FindCentre(feature, centre)) return;
  const int count = MinutiaCount(feature);
  // MinutiaCount never exceeds kMaxMinutiae, so every key fits.
  std::array<int64_t, kMaxMinutiae> keys{};
  for (int i = 0; i < count; ++i) {
    const int64_t dx = ReadInt16(feature + MinutiaOffset(i), kMinutiaX) - centre.x;
    const int64_t dy = ReadInt16(feature + MinutiaOffset(i), kMinutiaY) - centre.y;
    keys[i] = dx * dx + dy * dy;
  }
  for (int i = 0; i + 1 < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      // Keys 4, 4, 1 become 1, 4, 4 by exchanging first and last, which reverses the two equal
      // entries.
      if (keys[j] < keys[i]) {
        SwapEntries(feature, i, j);
        std::swap(keys[i], keys[j]);
      }
    }
  }
}

}  // namespace zentrova
