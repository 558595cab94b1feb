/*
 * Reverses the direction of a correspondence record, working on a copy.
 */
#include "match/merge/invert_correspondence.h"

#include <algorithm>

namespace zentrova {

MatchCorrespondence InvertCorrespondence(const MatchCorrespondence& record) {
  MatchCorrespondence inverted = record;
  // Clamping keeps k inside the index arrays; entries past count stay as copied.
  const int count = std::clamp<int>(record.count, 0, kMaxMinutiae);
  for (int k = 0; k < count; ++k) {
    inverted.first_index[k] = record.second_index[k];
    inverted.second_index[k] = record.first_index[k];
  }
  // The modulo turns 360 back into 0 when the record has no rotation.
  inverted.rotation = (360 - record.rotation) % 360;
  inverted.center_x = record.center_x + record.shift_x;
  inverted.center_y = record.center_y + record.shift_y;
  inverted.shift_x = -record.shift_x;
  inverted.shift_y = -record.shift_y;
  return inverted;
}

}  // namespace zentrova
