/*
 * Closes the gaps in place in a single pass; the write index never overtakes the read index.
 */
#include "extract/minutiae/compact_minutiae.h"

#include "extract/minutiae/detect_minutiae.h"

namespace zentrova {

void CompactMinutiae(MinutiaList& list) {
  const int count = ListedCount(list);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (list.entries[i].direction >= 0) list.entries[kept++] = list.entries[i];
  }
  list.count = kept;
}

}  // namespace zentrova
