/*
 * Finds each minutia's three nearest others by scanning the whole template once per place, with no
 * sorting.
 */
#include "match/compare/nearest_three.h"

#include "match/common/match_geometry.h"

namespace zentrova {

void NearestThree(const MatchTemplate& t, NearestNeighbours& nearest) {
  for (int i = 0; i < t.minutiaCount; ++i) {
    std::array<bool, kMaxMinutiae> chosen{};
    // Excludes the minutia itself, which would otherwise win at distance 0.
    chosen[i] = true;
    for (int place = 0; place < 3; ++place) {
      int best = -1;
      int64_t bestDistance = 0;
      for (int j = 0; j < t.minutiaCount; ++j) {
        if (chosen[j]) continue;
        const int64_t d = SquaredDistance(t.minutiae[i], t.minutiae[j]);
        if (best < 0 || d < bestDistance) {
          best = j;
          bestDistance = d;
        }
      }
      if (best >= 0) chosen[best] = true;
      // With two minutiae in all, minutia 0 gets 1, 1, 2.
      nearest[i][place] = best >= 0 ? best : place;
    }
  }
}

}  // namespace zentrova
