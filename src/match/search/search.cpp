#include "match/search/search.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "image/working_memory.h"
#include "match/compare/match_finger.h"
#include "match/search/get_sorted_index.h"
#include "match/search/search_threads.h"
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

// A counter the workers share, alone on its cache line: the claim counter
// is written on every block and the first match read at every position.
struct alignas(64) Shared {
  std::atomic<int32_t> value;
};

// Lowers best to candidate unless it is already lower.
void KeepLowest(std::atomic<int32_t>& best, int32_t candidate) {
  int32_t seen = best.load(std::memory_order_relaxed);
  while (candidate < seen && !best.compare_exchange_weak(seen, candidate)) {
  }
}

}  // namespace

Search::Search(int workers, bool one_call) noexcept : threads_(workers, one_call) {
  if (threads_.ready())
    spaces_ = NewUninitialisedArray<WorkerSpace>(static_cast<size_t>(threads_.capacity()));
}

Search* NewSearch(int32_t threads) noexcept {
  if (!WorkingMemoryGranted(sizeof(Search))) return nullptr;
  Search* search = new (std::nothrow) Search(SearchWorkers(threads, kMaxSearchWorkers));
  if (search != nullptr && !search->ready()) {
    delete search;
    return nullptr;
  }
  return search;
}

int32_t* Search::Order(int32_t count) noexcept {
  const size_t needed = static_cast<size_t>(std::max(count, 1));
  if (needed > order_capacity_) {
    auto grown = NewUninitialisedArray<int32_t>(needed);
    if (!grown) return nullptr;
    order_ = std::move(grown);
    order_capacity_ = needed;
  }
  return order_.get();
}

int32_t Search::Identify(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t level,
                         int32_t* match_index, int32_t* scores) noexcept {
  if (probe == nullptr || gallery == nullptr || match_index == nullptr) return ZENTROVA_BAD_GALLERY;
  *match_index = -1;
  if (CalledFromCallback()) return ZENTROVA_SEARCH_BUSY;
  const std::lock_guard<std::mutex> call(calls_);
  int32_t* const order = Order(count);
  if (order == nullptr) return ZENTROVA_NO_MEMORY;
  const int32_t sorted = GetSortedIndex(probe, gallery, count, order, sort_scratch_);
  if (sorted != ZENTROVA_OK) return sorted;
  ClearRecord clear_probe;
  Unscramble(probe, clear_probe);
  if (!clear_probe.valid) return ZENTROVA_INVALID;
  if (count <= 0) return ZENTROVA_NO_MATCH;

  // The answer is the first position of the order that matches. A block is
  // only skipped, and a block's scan only cut short, beyond a position
  // already known to match, so every position before the answer is tried.
  const bool every_entry = scores != nullptr;
  Shared next_position{{0}};
  Shared first_match{{count}};
  const int workers = SearchWorkers(threads_.capacity(), count);
  auto work = [&](int worker) {
    MatchWorkspace& workspace = spaces_[worker].workspace;
    for (int32_t begin, end; ClaimBlock(next_position.value, count, workers, begin, end);) {
      for (int32_t p = begin; p < end; ++p) {
        if (!every_entry && p >= first_match.value.load(std::memory_order_relaxed)) break;
        const int32_t index = order[p];
        ClearRecord entry;
        Unscramble(Entry(gallery, index), entry);
        int score = 0;
        const int result =
            MatchClearRecords(clear_probe, entry, level, &score, !every_entry, &workspace);
        if (every_entry) scores[index] = score;
        if (result == ZENTROVA_OK) {
          KeepLowest(first_match.value, p);
          if (!every_entry) break;
        }
      }
    }
  };
  threads_.Run(workers, work);
  const int32_t found = first_match.value.load();
  if (found == count) return ZENTROVA_NO_MATCH;
  *match_index = order[found];
  return ZENTROVA_OK;
}

int32_t Search::FindDuplicates(const uint8_t* gallery, int32_t count, int32_t level,
                               ZentrovaDuplicateCallback callback, void* user) noexcept {
  if (callback == nullptr || (gallery == nullptr && count > 0)) return ZENTROVA_INVALID;
  if (CalledFromCallback()) return ZENTROVA_SEARCH_BUSY;
  const std::lock_guard<std::mutex> call(calls_);
  const int64_t n = std::max(count, 0);
  const int64_t total = n * (n - 1) / 2;
  // Rows are handed out first to last: row a compares entry a with every
  // later one, so the long rows go first and the short ones even out the end.
  // A row stays on one worker, which builds the first entry's table once for
  // the whole row and reports the row's pairs in order.
  Shared next_row{{0}};
  std::atomic<bool> stopped{false};
  std::mutex reporting;
  int64_t done = 0;  // under reporting, so that progress never goes back
  auto report = [&](int32_t first, int32_t second, int32_t score, int64_t made) {
    const std::lock_guard<std::mutex> lock(reporting);
    done += made;
    if (stopped.load()) return;
    reporter_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (callback(user, first, second, score, done, total) != 0) stopped.store(true);
    reporter_.store(std::thread::id(), std::memory_order_relaxed);
  };
  const int32_t rows = count > 1 ? count - 1 : 0;
  if (rows == 0) {  // nothing to compare: the one report
    report(-1, -1, 0, 0);
    return stopped.load() ? ZENTROVA_REJECTED : ZENTROVA_OK;
  }
  const int workers = SearchWorkers(threads_.capacity(), rows);
  auto work = [&](int worker) {
    MatchWorkspace& workspace = spaces_[worker].workspace;
    for (int32_t a; !stopped.load(std::memory_order_relaxed) &&
                    (a = next_row.value.fetch_add(1, std::memory_order_relaxed)) < rows;) {
      ClearRecord first;
      Unscramble(Entry(gallery, a), first);
      for (int32_t b = a + 1; b < count && first.valid; ++b) {
        if (stopped.load(std::memory_order_relaxed)) return;
        ClearRecord second;
        Unscramble(Entry(gallery, b), second);
        int score = 0;
        // Only matching pairs are reported, and a pass that reaches the
        // threshold has its exact score: the early exit ends only passes
        // that cannot.
        if (MatchClearRecords(first, second, level, &score, true, &workspace) == ZENTROVA_OK)
          report(a, b, score, 0);
      }
      report(-1, -1, 0, count - 1 - a);
    }
  };
  threads_.Run(workers, work);
  return stopped.load() ? ZENTROVA_REJECTED : ZENTROVA_OK;
}

int32_t IdentifyFinger(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t level,
                       int32_t threads, int32_t* match_index, int32_t* scores) {
  if (probe == nullptr || gallery == nullptr || match_index == nullptr) return ZENTROVA_BAD_GALLERY;
  *match_index = -1;
  Search search(SearchWorkers(threads, count), true);
  if (!search.ready()) return ZENTROVA_NO_MEMORY;
  return search.Identify(probe, gallery, count, level, match_index, scores);
}

int32_t FindDuplicates(const uint8_t* gallery, int32_t count, int32_t level, int32_t threads,
                       ZentrovaDuplicateCallback callback, void* user) {
  if (callback == nullptr || (gallery == nullptr && count > 0)) return ZENTROVA_INVALID;
  Search search(SearchWorkers(threads, count > 1 ? count - 1 : 0), true);
  if (!search.ready()) return ZENTROVA_NO_MEMORY;
  return search.FindDuplicates(gallery, count, level, callback, user);
}

}  // namespace zentrova
