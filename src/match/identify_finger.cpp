#include "match/identify_finger.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "image/working_memory.h"
#include "match/get_sorted_index.h"
#include "match/match_finger.h"
#include "match/search_threads.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

// Positions of the search order handed to a worker at a time: small enough
// that little work is wasted behind an early match, large enough that the
// shared counter is rarely touched.
constexpr int kOrderBlock = 32;

const uint8_t* Entry(const uint8_t* gallery, int32_t index) {
  return gallery + static_cast<size_t>(index) * kTemplateSize;
}

bool ProbeValid(const uint8_t* probe) {
  uint8_t clear[kTemplateSize];
  ApplyKeystream(probe, clear, kTemplateSize);
  return ValidateTemplate(clear) == 1;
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
  if (!ProbeValid(probe)) return ZENTROVA_INVALID;
  if (count <= 0) return ZENTROVA_NO_MATCH;

  // The answer is the first position of the order that matches. A block is
  // only skipped, and a block's scan only cut short, beyond a position
  // already known to match, so every position before the answer is tried.
  const bool everyEntry = scores != nullptr;
  std::atomic<int32_t> nextBlock{0};
  std::atomic<int32_t> firstMatch{count};
  const int32_t blocks = (count + kOrderBlock - 1) / kOrderBlock;
  RunWorkers(SearchWorkers(threads, blocks), [&](int) {
    for (int32_t b; (b = nextBlock.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
      const int32_t begin = b * kOrderBlock;
      const int32_t end = std::min(count, begin + kOrderBlock);
      for (int32_t p = begin; p < end; ++p) {
        if (!everyEntry && p >= firstMatch.load(std::memory_order_relaxed)) break;
        const int32_t index = order[p];
        int score = 0;
        const int result = MatchFinger(probe, Entry(gallery, index), level, &score);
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
  RunWorkers(SearchWorkers(threads, rows), [&](int) {
    for (int32_t a; !stopped.load(std::memory_order_relaxed) &&
                    (a = nextRow.fetch_add(1, std::memory_order_relaxed)) < rows;) {
      for (int32_t b = a + 1; b < count; ++b) {
        if (stopped.load(std::memory_order_relaxed)) return;
        int score = 0;
        if (MatchFinger(Entry(gallery, a), Entry(gallery, b), level, &score) == ZENTROVA_OK)
          report(a, b, score, 0);
      }
      report(-1, -1, 0, count - 1 - a);
    }
  });
  if (stopped.load()) return ZENTROVA_REJECTED;
  if (rows == 0) report(-1, -1, 0, 0);  // the one report: nothing to compare
  return stopped.load() ? ZENTROVA_REJECTED : ZENTROVA_OK;
}

}  // namespace zentrova
