// The order in which a one-to-many search should try the gallery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Working memory of GetSortedIndex, kept by a caller that orders galleries
// again and again (a search object) so that a call of no more entries than
// before asks for none.
class SortedIndexScratch {
 public:
  // Room for count entries; false (and the room kept as it was) when memory
  // runs out.
  bool Reserve(size_t count) noexcept;

 private:
  friend int32_t GetSortedIndex(const uint8_t*, const uint8_t*, int32_t, int32_t*,
                                SortedIndexScratch&);
  size_t capacity_ = 0;
  std::unique_ptr<int32_t[]> index_;     // gallery index at each list position
  std::unique_ptr<uint8_t[]> distance_;  // its key distance to the probe's
  std::unique_ptr<int32_t[]> queued_;    // headers, then positions by distance
  std::unique_ptr<uint64_t[]> moved_;    // positions an exchange refilled, linked
  std::unique_ptr<int32_t[]> refilled_;  // those of one distance, sorted
};

// As above, with the working memory taken from scratch.
int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t* order,
                       SortedIndexScratch& scratch);

}  // namespace zentrova
