// The order in which a one-to-many search should try the gallery.
#pragma once

#include <cstdint>

namespace zentrova {

// Writes the indices 0..count-1 of the gallery (count scrambled templates,
// one after another) into order, most promising first: the probe's own
// category (singular-point count) three times in five turns, the other two
// categories once each, every category by increasing distance between its
// central ridge-density value and the probe's. Reads private copies; the
// caller's buffers are never written. Results: 1 (also for count <= 0, then
// nothing is written), -201 when working memory runs out, -301 for a null
// pointer or a key outside 0..255 or category outside 0..2 in the probe or
// any gallery template.
int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t* order);

}  // namespace zentrova
