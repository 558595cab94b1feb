/*
 * Finds each minutia's three closest others by repeated minimum search over squared distances;
 * ties go to the lower index.
 */
#include "match/nearest_three.h"

#include "match/template_fields.h"

namespace zentrova {

void NearestThree(const uint8_t* t, NearestNeighbours& nearest) {
  const int n = MinutiaCount(t);
  for (int i = 0; i < n; ++i) {
    std::array<bool, kMaxMinutiae> chosen{};
    chosen[i] = true;
    for (int place = 0; place < 3; ++place) {
      int best = -1;
      int64_t bestDistance = 0;
      for (int j = 0; j < n; ++j) {
        if (chosen[j]) continue;
        const int64_t d =
            SquaredDistance(MinutiaX(t, i), MinutiaY(t, i), MinutiaX(t, j), MinutiaY(t, j));
        if (best < 0 || d < bestDistance) {
          best = j;
          bestDistance = d;
        }
      }
      if (best >= 0) chosen[best] = true;
      // Unfilled places hold their own number: n = 2, i = 0 gives 1, 1, 2, so an index may reach
      // n.
      nearest[i][place] = best >= 0 ? best : place;
    }
  }
}

}  // namespace zentrova
