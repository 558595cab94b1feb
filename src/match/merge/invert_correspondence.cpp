#include "match/merge/invert_correspondence.h"

#include <algorithm>

namespace zentrova {

MatchCorrespondence InvertCorrespondence(const MatchCorrespondence& record) {
  MatchCorrespondence inverted = record;
  const int count = std::clamp<int>(record.count, 0, kMaxMinutiae);
  for (int k = 0; k < count; ++k) {
    inverted.firstIndex[k] = record.secondIndex[k];
    inverted.secondIndex[k] = record.firstIndex[k];
  }
  inverted.rotation = (360 - record.rotation) % 360;
  inverted.centerX = record.centerX + record.shiftX;
  inverted.centerY = record.centerY + record.shiftY;
  inverted.shiftX = -record.shiftX;
  inverted.shiftY = -record.shiftY;
  return inverted;
}

}  // namespace zentrova
