#include "extract/frontend/singular_point_direction.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <optional>

#include "extract/extract_types.h"
#include "image/integer_math.h"

namespace zentrova {
namespace {

// Ring points lie within 40 of the squared radius 40 x 40.
constexpr int kRadius = 40;
constexpr int kRingTolerance = 40;
constexpr int kMaxDirections = 20;
// Directions spreading further than this are not averaged.
constexpr int kMaxSpread = 60;

// Mean disagreement between `code` and the orientation field along the
// straight line from (j, i) towards (x, y), the centre left out; none when
// the line keeps fewer than a third of its pixels.
std::optional<int> RayScore(const RowImage& orientation, int j, int i, int x, int y, int code) {
  const bool horizontal = std::abs(x - j) > std::abs(y - i);
  const int length = horizontal ? std::abs(x - j) : std::abs(y - i);
  if (length == 0) return std::nullopt;
  const int step = (horizontal ? x - j : y - i) > 0 ? 1 : -1;
  const int increment = (horizontal ? y - i : x - j) * 100 / length;
  int along = horizontal ? j : i;
  int across = horizontal ? i : j;
  int fraction = 0;
  int sum = 0;
  int count = 0;
  for (int k = 0; k < length; ++k) {
    const int px = horizontal ? along : across;
    const int py = horizontal ? across : along;
    if (orientation.Contains(px, py)) {
      const uint8_t byte = orientation.At(px, py);
      if (horizontal || (byte & kBackgroundBit) == 0) {
        sum += CodeDifference(code, byte & kCodeMask);
        ++count;
      }
    }
    along += step;
    fraction += increment;
    if (fraction >= 50) {
      ++across;
      fraction -= 100;
    } else if (fraction <= -50) {
      --across;
      fraction += 100;
    }
  }
  if (count == 0 || count * 3 < length) return std::nullopt;
  return sum / count;
}

}  // namespace

int CombineDirections(std::span<const int> directions) {
  const auto [lo, hi] = std::minmax_element(directions.begin(), directions.end());
  const int spread = *hi - *lo;
  if (std::min(spread, 360 - spread) > kMaxSpread) return directions.front();
  int sum = 0;
  for (int d : directions) sum += (spread > 180 && d > 180) ? d - 360 : d;
  const int mean = sum / static_cast<int>(directions.size());
  return mean < 0 ? mean + 360 : mean;
}

int SingularPointDirection(int x, int y, const RowImage& orientation) {
  std::array<int, kMaxDirections> best{};
  int count = 0;
  int best_score = INT_MAX;
  for (int i = y - kRadius; i <= y + kRadius; ++i) {
    for (int j = x - kRadius; j <= x + kRadius; ++j) {
      const int r2 = (x - j) * (x - j) + (y - i) * (y - i);
      if (std::abs(r2 - kRadius * kRadius) >= kRingTolerance) continue;
      const int g = PointDirection(i, j, y, x);
      // The ridge code pointing along the ray (120 stands for 0).
      const int code = 120 - (2 * g / 3) % 120;
      const std::optional<int> score = RayScore(orientation, j, i, x, y, code);
      if (!score) return kNoSingularDirection;
      if (*score < best_score) {
        best_score = *score;
        count = 0;
      }
      if (*score == best_score && count < kMaxDirections) best[count++] = g;
    }
  }
  if (count == 0) return kNoSingularDirection;
  return CombineDirections(std::span<const int>(best.data(), count));
}

}  // namespace zentrova
