/*
 * Scores a minutia in integer arithmetic, clamping each term before they are combined.
 */
#include "extract/record/minutia_quality.h"

#include <algorithm>

namespace zentrova {

int MinutiaQuality(int deviation, int anisotropy, int distance,
                   const MinutiaQualityParameters& parameters) {
  const int flow = std::clamp(100 - deviation, 0, 100);
  const int clarity =
      std::clamp(anisotropy * 100 / std::max(1, parameters.clear_anisotropy), 0, 100);
  const int clear = std::max(1, parameters.clear_distance);
  const int border = std::clamp(distance, 0, clear);
  // With the defaults, deviation 20, anisotropy 20 and distance 12 give (2 * 80 + 50) * 12 / 72 =
  // 35.
  const int quality = (2 * flow + clarity) * border / (3 * clear);
  return std::clamp(quality, 1, 100);
}

}  // namespace zentrova
