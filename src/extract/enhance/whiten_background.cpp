#include "extract/enhance/whiten_background.h"

#include "extract/extract_types.h"

namespace zentrova {

void WhitenBackground(RowImage& ridge_map, const RowImage& orientation) {
  for (int y = 0; y < ridge_map.height(); ++y) {
    uint8_t* out = ridge_map.Row(y);
    const uint8_t* marks = orientation.Row(y);
    for (int x = 0; x < ridge_map.width(); ++x) {
      if (marks[x] & kBackgroundBit) out[x] = 255;
    }
  }
}

}  // namespace zentrova
