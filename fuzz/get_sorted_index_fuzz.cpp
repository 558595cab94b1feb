#include <vector>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

// The first byte sets the gallery size; the rest fill the probe and gallery
// headers in the clear. A result of 1 must list every index exactly once.
int FuzzGetSortedIndex(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int count = data[0] % 64;
  std::vector<uint8_t> probe(ZENTROVA_TEMPLATE_SIZE),
      gallery(size_t(count) * ZENTROVA_TEMPLATE_SIZE);
  for (size_t i = 1; i < size; ++i) {
    const size_t slot = (i - 1) / 6, field = (i - 1) % 6;  // bytes 0..5 of each header
    if (slot == 0)
      probe[field] = data[i];
    else if (slot <= size_t(count))
      gallery[(slot - 1) * ZENTROVA_TEMPLATE_SIZE + field] = data[i];
  }
  Encoder(probe.data(), ZENTROVA_TEMPLATE_SIZE);
  for (int j = 0; j < count; ++j)
    Encoder(&gallery[size_t(j) * ZENTROVA_TEMPLATE_SIZE], ZENTROVA_TEMPLATE_SIZE);
  std::vector<int32_t> order(size_t(count), -1);
  if (GetSortedIndex(probe.data(), gallery.data(), count, order.data()) == 1) {
    std::vector<int> seen(static_cast<size_t>(count), 0);
    for (int32_t index : order) {
      if (index < 0 || index >= count || seen[size_t(index)]++) __builtin_trap();
    }
  }
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzGetSortedIndex)
