#include "match/get_sorted_index.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <new>
#include <queue>
#include <utility>
#include <vector>

#include "template/feature_template.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

constexpr int kCategories = 3;
constexpr int kMaxKey = 255;

// Category picked at each turn of a five-turn cycle, by probe category.
constexpr int kTurnCategory[kCategories][5] = {
    {0, 0, 0, 1, 2},
    {1, 1, 1, 2, 0},
    {2, 2, 2, 1, 0},
};

struct Header {
  int key;       // central ridge-density value
  int category;  // singular-point count
  bool valid() const {
    return key >= 0 && key <= kMaxKey && category >= 0 && category < kCategories;
  }
};

// Unscrambles a copy of the header prefix only: the keystream depends on the
// byte position alone, so the prefix reads as in the whole template.
Header ReadHeader(const uint8_t* scrambled) {
  std::array<uint8_t, kSingularCountOffset + 2> prefix;
  for (size_t i = 0; i < prefix.size(); ++i) prefix[i] = scrambled[i];
  Encoder(prefix.data(), static_cast<int32_t>(prefix.size()));
  return {ReadInt16(prefix.data(), kRidgeDensityOffset),
          ReadInt16(prefix.data(), kSingularCountOffset)};
}

struct Candidate {
  int32_t index;
  int16_t distance;
};

// Orders the list by ascending distance exactly as a selection sort that,
// at each position i, exchanges the entry at i with the first entry behind it
// whose distance is strictly smaller than every distance from i on (equal
// distances never displace the entry at i, but an exchange can move it behind
// later entries of equal distance). Instead of scanning the rest of the list
// at every position, the positions behind i are kept per distance value, so
// large galleries cost O(n log n).
void SelectionSortByDistance(std::vector<Candidate>& list) {
  using MinHeap = std::priority_queue<size_t, std::vector<size_t>, std::greater<>>;
  std::array<MinHeap, kMaxKey + 1> holders;  // positions holding each distance
  for (size_t p = 0; p < list.size(); ++p) holders[list[p].distance].push(p);
  int smallest = 0;  // never decreases: the entries behind i only grow
  for (size_t i = 0; i < list.size(); ++i) {
    const int here = list[i].distance;
    holders[here].pop();  // i is the first position still unsorted
    while (smallest <= kMaxKey && holders[smallest].empty()) ++smallest;
    if (smallest < here) {
      const size_t first = holders[smallest].top();  // first entry of the minimum
      holders[smallest].pop();
      holders[here].push(first);
      std::swap(list[i], list[first]);
    }
  }
}

// The gallery indices of one category, in gallery order, with their distance
// to the probe's key, sorted as above.
std::vector<Candidate> RankCategory(const std::vector<Header>& headers, int probeKey,
                                    int category) {
  std::vector<Candidate> list;
  for (size_t j = 0; j < headers.size(); ++j)
    if (headers[j].category == category)
      list.push_back(
          {static_cast<int32_t>(j), static_cast<int16_t>(std::abs(headers[j].key - probeKey))});
  SelectionSortByDistance(list);
  return list;
}

}  // namespace

int32_t GetSortedIndex(const uint8_t* probe, const uint8_t* gallery, int32_t count,
                       int32_t* order) {
  if (probe == nullptr || gallery == nullptr || order == nullptr) return ZENTROVA_BAD_GALLERY;
  const Header probeHeader = ReadHeader(probe);
  if (!probeHeader.valid()) return ZENTROVA_BAD_GALLERY;
  if (count <= 0) return ZENTROVA_OK;
  try {
    std::vector<Header> headers(static_cast<size_t>(count));
    for (size_t j = 0; j < headers.size(); ++j) {
      headers[j] = ReadHeader(gallery + j * kTemplateSize);
      if (!headers[j].valid()) return ZENTROVA_BAD_GALLERY;
    }
    std::array<std::vector<Candidate>, kCategories> lists;
    for (int c = 0; c < kCategories; ++c) lists[c] = RankCategory(headers, probeHeader.key, c);

    std::array<size_t, kCategories> position{};
    int32_t written = 0;
    for (int turn = 0; written < count; turn = (turn + 1) % 5) {
      const int c = kTurnCategory[probeHeader.category][turn];
      if (position[c] < lists[c].size()) order[written++] = lists[c][position[c]++].index;
    }
  } catch (const std::bad_alloc&) {
    return ZENTROVA_NO_MEMORY;
  }
  return ZENTROVA_OK;
}

}  // namespace zentrova
