#include "match/identify_finger.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "image/working_memory.h"
#include "match/get_sorted_index.h"
#include "match/match_finger.h"
#include "match/search_threads.h"
#include "template/feature_template.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

// Positions of the search order handed to a worker at a time: at most
// kLargestBlock, so that little work is wasted behind an early match and a
// worker held up by the system delays the end by few comparisons; fewer as
// the order runs out, down to single positions, so that the workers finish
// together. A claim is one atomic step, against tens of microseconds for a
// comparison.
constexpr int32_t kLargestBlock = 8;
constexpr int32_t kSmallestBlock = 1;

// Claims the next block [begin, end) of the positions 0 .. count-1; false
// when none is left.
bool ClaimBlock(std::atomic<int32_t>& next, int32_t count, int workers, int32_t& begin,
                int32_t& end) {
  int32_t at = next.load(std::memory_order_relaxed);
  while (at < count) {
    const int32_t size =
        std::clamp<int32_t>((count - at) / (4 * workers), kSmallestBlock, kLargestBlock);
    const int32_t to = std::min(count, at + size);
    if (next.compare_exchange_weak(at, to, std::memory_order_relaxed)) {
      begin = at;
      end = to;
      return true;
    }
  }
  return false;
}

const uint8_t* Entry(const uint8_t* gallery, int32_t index) {
  return gallery + static_cast<size_t>(index) * kTemplateSize;
}

// Lowers best to candidate unless it is already lower.
void KeepLowest(std::atomic<int32_t>& best, int32_t candidate) {
  int32_t seen = best.load(std::memory_order_relaxed);
  while (candidate < seen && !best.compare_exchange_weak(seen, candidate)) {
  }
}

}  // namespace

int32_t IdentifyFinger(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t level,
                       int32_t threads, int32_t* matchIndex, int32_t* scores) {
  if (probe == nullptr || gallery == nullptr || matchIndex == nullptr) return ZENTROVA_BAD_GALLERY;
  *matchIndex = -1;
  const auto order = NewUninitialisedArray<int32_t>(static_cast<size_t>(std::max(count, 1)));
  if (!order) return ZENTROVA_NO_MEMORY;
  const int32_t sorted = GetSortedIndex(probe, gallery, count, order.get());
  if (sorted != ZENTROVA_OK) return sorted;
  ClearRecord clearProbe;
  Unscramble(probe, clearProbe);
  if (!clearProbe.valid) return ZENTROVA_INVALID;
  if (count <= 0) return ZENTROVA_NO_MATCH;

  // The answer is the first position of the order that matches. A block is
  // only skipped, and a block's scan only cut short, beyond a position
  // already known to match, so every position before the answer is tried.
  const bool everyEntry = scores != nullptr;
  std::atomic<int32_t> nextPosition{0};
  std::atomic<int32_t> firstMatch{count};
  const int workers = SearchWorkers(threads, (count + kSmallestBlock - 1) / kSmallestBlock);
  const auto workspaces = NewUninitialisedArray<MatchWorkspace>(static_cast<size_t>(workers));
  if (!workspaces) return ZENTROVA_NO_MEMORY;
  for (int w = 0; w < workers; ++w) workspaces[w].decisionOnly = !everyEntry;
  RunWorkers(workers, [&](int worker) {
    for (int32_t begin, end; ClaimBlock(nextPosition, count, workers, begin, end);) {
      for (int32_t p = begin; p < end; ++p) {
        if (!everyEntry && p >= firstMatch.load(std::memory_order_relaxed)) break;
        const int32_t index = order[p];
        ClearRecord entry;
        Unscramble(Entry(gallery, index), entry);
        int score = 0;
        const int result = MatchClearRecords(clearProbe, entry, level, &score, &workspaces[worker]);
        if (everyEntry) scores[index] = score;
        if (result == ZENTROVA_OK) {
          KeepLowest(firstMatch, p);
          if (!everyEntry) break;
        }
      }
    }
  });
  const int32_t found = firstMatch.load();
  if (found == count) return ZENTROVA_NO_MATCH;
  *matchIndex = order[found];
  return ZENTROVA_OK;
}

int32_t FindDuplicates(const uint8_t* gallery, int32_t count, int32_t level, int32_t threads,
                       ZentrovaDuplicateCallback callback, void* user) {
  if (callback == nullptr || (gallery == nullptr && count > 0)) return ZENTROVA_INVALID;
  const int64_t n = std::max(count, 0);
  const int64_t total = n * (n - 1) / 2;
  // Rows are handed out first to last: row a compares entry a with every
  // later one, so the long rows go first and the short ones even out the end.
  std::atomic<int32_t> nextRow{0};
  std::atomic<bool> stopped{false};
  std::mutex reporting;
  int64_t done = 0;  // under reporting, so that progress never goes back
  auto report = [&](int32_t first, int32_t second, int32_t score, int64_t made) {
    std::lock_guard<std::mutex> lock(reporting);
    done += made;
    if (stopped.load()) return;
    if (callback(user, first, second, score, done, total) != 0) stopped.store(true);
  };
  const int32_t rows = count > 1 ? count - 1 : 0;
  if (rows == 0) {  // nothing to compare: the one report
    report(-1, -1, 0, 0);
    return stopped.load() ? ZENTROVA_REJECTED : ZENTROVA_OK;
  }
  const int workers = SearchWorkers(threads, rows);
  const auto workspaces = NewUninitialisedArray<MatchWorkspace>(static_cast<size_t>(workers));
  if (!workspaces) return ZENTROVA_NO_MEMORY;
  RunWorkers(workers, [&](int worker) {
    for (int32_t a; !stopped.load(std::memory_order_relaxed) &&
                    (a = nextRow.fetch_add(1, std::memory_order_relaxed)) < rows;) {
      ClearRecord first;
      Unscramble(Entry(gallery, a), first);
      for (int32_t b = a + 1; b < count && first.valid; ++b) {
        if (stopped.load(std::memory_order_relaxed)) return;
        ClearRecord second;
        Unscramble(Entry(gallery, b), second);
        int score = 0;
        if (MatchClearRecords(first, second, level, &score, &workspaces[worker]) == ZENTROVA_OK)
          report(a, b, score, 0);
      }
      report(-1, -1, 0, count - 1 - a);
    }
  });
  return stopped.load() ? ZENTROVA_REJECTED : ZENTROVA_OK;
}

}  // namespace zentrova
