#include "match/get_sorted_index.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <utility>

#include "image/working_memory.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

constexpr int kCategories = 3;
constexpr int kKeys = 256;

// Category picked at each turn of a five-turn cycle, by probe category.
constexpr int kTurnCategory[kCategories][5] = {
    {0, 0, 0, 1, 2},
    {1, 1, 1, 2, 0},
    {2, 2, 2, 1, 0},
};

// The keystream depends on the byte position alone, so the two header fields
// unscramble with constant bytes and nothing else of the template is read.
constexpr uint8_t kKeyLow = KeystreamByte(kRidgeDensityOffset);
constexpr uint8_t kKeyHigh = KeystreamByte(kRidgeDensityOffset + 1);
constexpr uint8_t kCategoryLow = KeystreamByte(kSingularCountOffset);
constexpr uint8_t kCategoryHigh = KeystreamByte(kSingularCountOffset + 1);

// category * 256 + key, or -1 when the key (a 16-bit signed field) is outside
// 0..255 or the category outside 0..2: both need a zero high byte.
int ReadHeader(const uint8_t* scrambled) {
  const int key = scrambled[kRidgeDensityOffset] ^ kKeyLow;
  const int category = scrambled[kSingularCountOffset] ^ kCategoryLow;
  const int high = (scrambled[kRidgeDensityOffset + 1] ^ kKeyHigh) |
                   (scrambled[kSingularCountOffset + 1] ^ kCategoryHigh);
  if (high != 0 || category >= kCategories) return -1;
  return category * kKeys + key;
}

constexpr int32_t MovedPosition(uint64_t entry) { return static_cast<int32_t>(entry & 0xFFFFFFFFu); }
constexpr int MovedDistance(uint64_t entry) { return static_cast<int>(entry >> 32); }

// Orders the list (index and distance at each of count positions) by
// ascending distance exactly as a selection sort that, at each position i,
// exchanges the entry at i with the first entry behind it whose distance is
// strictly smaller than every distance from i on (equal distances never
// displace the entry at i, but an exchange can move it behind later entries
// of equal distance). Instead of scanning the rest of the list at every
// position, the positions behind i are kept per distance value: those never
// touched by an exchange in increasing order (queued, a counting sort), those
// an exchange refilled in one heap by (distance, position). The first holder
// of the smallest distance is the first of its queue or the heap's top.
void SelectionSortByDistance(int32_t* index, uint8_t* distance, int32_t count, int32_t* queued,
                             uint64_t* moved) {
  std::array<int32_t, kKeys + 1> start{};  // queue of distance d: start[d] .. start[d + 1]
  for (int32_t p = 0; p < count; ++p) ++start[distance[p] + 1];
  for (int d = 1; d <= kKeys; ++d) start[d] += start[d - 1];
  std::array<int32_t, kKeys> head;  // next unsorted position of each queue
  std::copy(start.begin(), start.end() - 1, head.begin());
  for (int32_t p = 0; p < count; ++p) queued[head[distance[p]]++] = p;
  std::copy(start.begin(), start.end() - 1, head.begin());

  const std::greater<uint64_t> later;  // makes the heap's top the smallest entry
  int32_t movedCount = 0;
  int smallest = 0;  // smallest distance left in the queues: never decreases
  for (int32_t i = 0; i < count; ++i) {
    const int here = distance[i];
    // Position i leaves its queue here; in the heap it is dropped once on top,
    // as every entry of a position already passed.
    if (head[here] < start[here + 1] && queued[head[here]] == i) ++head[here];
    while (smallest < kKeys && head[smallest] == start[smallest + 1]) ++smallest;
    while (movedCount > 0 && MovedPosition(moved[0]) <= i)
      std::pop_heap(moved, moved + movedCount--, later);
    const int movedSmallest = movedCount > 0 ? MovedDistance(moved[0]) : kKeys;
    const int least = std::min(smallest, movedSmallest);
    if (least >= here) continue;
    int32_t first;
    if (least == smallest &&
        (movedSmallest != least || queued[head[least]] < MovedPosition(moved[0]))) {
      first = queued[head[least]++];
    } else {
      first = MovedPosition(moved[0]);
      std::pop_heap(moved, moved + movedCount--, later);
    }
    moved[movedCount++] = static_cast<uint64_t>(here) << 32 | static_cast<uint32_t>(first);
    std::push_heap(moved, moved + movedCount, later);
    std::swap(index[i], index[first]);
    std::swap(distance[i], distance[first]);
  }
}

}  // namespace

bool SortedIndexScratch::Reserve(size_t count) noexcept {
  if (count <= capacity_) return true;
  auto index = NewUninitialisedArray<int32_t>(count);
  if (!index) return false;
  auto distance = NewUninitialisedArray<uint8_t>(count);
  if (!distance) return false;
  auto queued = NewUninitialisedArray<int32_t>(count);
  if (!queued) return false;
  auto moved = NewUninitialisedArray<uint64_t>(count);
  if (!moved) return false;
  index_ = std::move(index);
  distance_ = std::move(distance);
  queued_ = std::move(queued);
  moved_ = std::move(moved);
  capacity_ = count;
  return true;
}

int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t* order,
                       SortedIndexScratch& scratch) {
  if (probe == nullptr || gallery == nullptr || order == nullptr) return ZENTROVA_BAD_GALLERY;
  const int probeHeader = ReadHeader(probe);
  if (probeHeader < 0) return ZENTROVA_BAD_GALLERY;
  if (count <= 0) return ZENTROVA_OK;
  if (!scratch.Reserve(static_cast<size_t>(count))) return ZENTROVA_NO_MEMORY;
  const int probeKey = probeHeader % kKeys;
  const int probeCategory = probeHeader / kKeys;
  int32_t* const index = scratch.index_.get();
  uint8_t* const distance = scratch.distance_.get();
  int32_t* const headers = scratch.queued_.get();  // free until the sort

  std::array<int32_t, kCategories + 1> listStart{};  // list c: listStart[c] .. listStart[c + 1]
  for (int32_t j = 0; j < count; ++j) {
    const int header = ReadHeader(gallery + static_cast<size_t>(j) * kTemplateSize);
    if (header < 0) return ZENTROVA_BAD_GALLERY;
    headers[j] = header;
    ++listStart[header / kKeys + 1];
  }
  for (int c = 1; c <= kCategories; ++c) listStart[c] += listStart[c - 1];
  std::array<int32_t, kCategories> filled;
  std::copy(listStart.begin(), listStart.end() - 1, filled.begin());
  for (int32_t j = 0; j < count; ++j) {  // each list in gallery order
    const int32_t p = filled[headers[j] / kKeys]++;
    index[p] = j;
    distance[p] = static_cast<uint8_t>(std::abs(headers[j] % kKeys - probeKey));
  }
  for (int c = 0; c < kCategories; ++c) {
    const int32_t from = listStart[c];
    SelectionSortByDistance(index + from, distance + from, listStart[c + 1] - from,
                            scratch.queued_.get() + from, scratch.moved_.get() + from);
  }

  std::array<int32_t, kCategories> position;
  std::copy(listStart.begin(), listStart.end() - 1, position.begin());
  int32_t written = 0;
  for (int turn = 0; written < count; turn = (turn + 1) % 5) {
    const int c = kTurnCategory[probeCategory][turn];
    if (position[c] < listStart[c + 1]) order[written++] = index[position[c]++];
  }
  return ZENTROVA_OK;
}

int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count,
                       int32_t* order) {
  SortedIndexScratch scratch;
  return GetSortedIndex(probe, gallery, count, order, scratch);
}

}  // namespace zentrova
