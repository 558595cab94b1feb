#include "match/search/get_sorted_index.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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
  return category << 8 | key;
}

// Orders the list (index and distance at each of count positions) by
// ascending distance exactly as a selection sort that, at each position i,
// exchanges the entry at i with the first entry behind it whose distance is
// strictly smaller than every distance from i on (equal distances never
// displace the entry at i, but an exchange can move it behind later entries
// of equal distance). Instead of scanning the rest of the list at every
// position, the positions behind i are kept per distance value: those never
// touched by an exchange in increasing order (queued, a counting sort), those
// an exchange refilled in a list per distance (linked through moved). Entries
// only ever move to a distance above the smallest one left, so a distance's
// refilled list is complete when that distance becomes the smallest: it is
// then sorted once, and its first holder is the first of the two queues.
void SelectionSortByDistance(int32_t* index, uint8_t* distance, int32_t count, int32_t* queued,
                             uint64_t* moved, int32_t* refilled) {
  std::array<int32_t, kKeys + 1> start{};  // queue of distance d: start[d] .. start[d + 1]
  for (int32_t p = 0; p < count; ++p) ++start[distance[p] + 1];
  for (int d = 1; d <= kKeys; ++d) start[d] += start[d - 1];
  std::array<int32_t, kKeys> head;  // next unsorted position of each queue
  std::copy(start.begin(), start.end() - 1, head.begin());
  for (int32_t p = 0; p < count; ++p) queued[head[distance[p]]++] = p;
  std::copy(start.begin(), start.end() - 1, head.begin());

  // Refilled positions of each distance, last first: moved[k] holds a
  // position (low half) and the next entry's number + 1 (high half, 0 ends).
  std::array<uint32_t, kKeys> last_moved{};
  int32_t moved_count = 0;
  int32_t refilled_from = 0, refilled_to = 0;  // sorted refilled positions of `smallest`
  int smallest = 0;                            // smallest distance left: never decreases
  for (int32_t i = 0; i < count; ++i) {
    const int here = distance[i];
    // Position i leaves its queue here, or is passed over below: every
    // refilled position not above i is already sorted.
    if (head[here] < start[here + 1] && queued[head[here]] == i) ++head[here];
    while (smallest < kKeys) {
      while (refilled_from < refilled_to && refilled[refilled_from] <= i) ++refilled_from;
      if (head[smallest] < start[smallest + 1] || refilled_from < refilled_to) break;
      if (++smallest == kKeys) break;
      refilled_from = refilled_to = 0;
      for (uint32_t k = last_moved[smallest]; k != 0;
           k = static_cast<uint32_t>(moved[k - 1] >> 32)) {
        const auto p = static_cast<int32_t>(moved[k - 1] & 0xFFFFFFFFu);
        if (p > i) refilled[refilled_to++] = p;
      }
      std::sort(refilled, refilled + refilled_to);
    }
    if (smallest >= here) continue;
    int32_t first;
    if (refilled_from == refilled_to ||
        (head[smallest] < start[smallest + 1] && queued[head[smallest]] < refilled[refilled_from]))
      first = queued[head[smallest]++];
    else
      first = refilled[refilled_from++];
    moved[moved_count++] =
        static_cast<uint64_t>(last_moved[here]) << 32 | static_cast<uint32_t>(first);
    last_moved[here] = static_cast<uint32_t>(moved_count);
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
  auto refilled = NewUninitialisedArray<int32_t>(count);
  if (!refilled) return false;
  index_ = std::move(index);
  distance_ = std::move(distance);
  queued_ = std::move(queued);
  moved_ = std::move(moved);
  refilled_ = std::move(refilled);
  capacity_ = count;
  return true;
}

int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t* order,
                       SortedIndexScratch& scratch) {
  if (probe == nullptr || gallery == nullptr || order == nullptr) return ZENTROVA_BAD_GALLERY;
  const int probe_header = ReadHeader(probe);
  if (probe_header < 0) return ZENTROVA_BAD_GALLERY;
  if (count <= 0) return ZENTROVA_OK;
  if (!scratch.Reserve(static_cast<size_t>(count))) return ZENTROVA_NO_MEMORY;
  const int probe_key = probe_header % kKeys;
  const int probe_category = probe_header / kKeys;
  int32_t* const index = scratch.index_.get();
  uint8_t* const distance = scratch.distance_.get();
  int32_t* const headers = scratch.queued_.get();  // free until the sort

  std::array<int32_t, kCategories + 1> list_start{};  // list c: list_start[c] .. list_start[c + 1]
  for (int32_t j = 0; j < count; ++j) {
    const int header = ReadHeader(gallery + static_cast<size_t>(j) * kTemplateSize);
    if (header < 0) return ZENTROVA_BAD_GALLERY;
    headers[j] = header;
    ++list_start[(header >> 8) + 1];
  }
  for (int c = 1; c <= kCategories; ++c) list_start[c] += list_start[c - 1];
  std::array<int32_t, kCategories> filled;
  std::copy(list_start.begin(), list_start.end() - 1, filled.begin());
  for (int32_t j = 0; j < count; ++j) {  // each list in gallery order
    const int32_t p = filled[headers[j] >> 8]++;
    index[p] = j;
    distance[p] = static_cast<uint8_t>(std::abs((headers[j] & 0xFF) - probe_key));
  }
  for (int c = 0; c < kCategories; ++c) {
    const int32_t from = list_start[c];
    SelectionSortByDistance(index + from, distance + from, list_start[c + 1] - from,
                            scratch.queued_.get() + from, scratch.moved_.get() + from,
                            scratch.refilled_.get() + from);
  }

  std::array<int32_t, kCategories> position;
  std::copy(list_start.begin(), list_start.end() - 1, position.begin());
  int32_t written = 0;
  for (int turn = 0; written < count; turn = (turn + 1) % 5) {
    const int c = kTurnCategory[probe_category][turn];
    if (position[c] < list_start[c + 1]) order[written++] = index[position[c]++];
  }
  return ZENTROVA_OK;
}

int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count,
                       int32_t* order) {
  SortedIndexScratch scratch;
  return GetSortedIndex(probe, gallery, count, order, scratch);
}

}  // namespace zentrova
