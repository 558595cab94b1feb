#include "extract/enhance/whiten_background.h"

#include "extract/extract_types.h"
#include "image/vector_clones.h"

namespace zentrova {

// Branch-free per row: a background pixel ORs in all ones (255), any other
// keeps its value, so the loop runs as vector ORs.
ZENTROVA_VECTOR_CLONES void WhitenBackground(RowImage& ridge_map, const RowImage& orientation) {
  static_assert(kBackgroundBit == 0x80);
  const int width = ridge_map.width();
  for (int y = 0; y < ridge_map.height(); ++y) {
    uint8_t* __restrict out = ridge_map.Row(y);
    const uint8_t* __restrict marks = orientation.Row(y);
    for (int x = 0; x < width; ++x) {
      // The background bit is the top bit: 0 - bit is 0 or all ones.
      out[x] |= uint8_t(0 - (marks[x] >> 7));
    }
  }
}

}  // namespace zentrova
