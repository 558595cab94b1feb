#include "match/merge/transform_by_correspondence.h"

#include <array>
#include <cstdint>

#include "match/common/transform_template.h"

namespace zentrova {

void TransformByCorrespondence(MatchTemplate& t, int rotation, int cx, int cy, int dx, int dy) {
  // The turn and the minutia directions are those of TransformTemplate
  // (validated minutia directions plus a rotation below 360 stay below 720,
  // where its modulo and one subtraction agree). Singular directions are not
  // validated, so they get the single subtraction here.
  std::array<int, kMaxSingularPoints> directions{};
  for (int i = 0; i < t.singular_count; ++i) directions[i] = t.singular[i].direction;
  TransformTemplate(t, cx, cy, rotation, dx, dy);
  for (int i = 0; i < t.singular_count; ++i) {
    if (directions[i] < 0) continue;
    const int turned = directions[i] + rotation;
    t.singular[i].direction = static_cast<int16_t>(turned >= 360 ? turned - 360 : turned);
  }
}

}  // namespace zentrova
