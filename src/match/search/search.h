// One-to-many search: the probe against a gallery in the search order, and
// every pair of a gallery against each other, on the workers of a search
// object that keeps its threads and workspaces between calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "match/compare/match_templates.h"
#include "match/search/get_sorted_index.h"
#include "match/search/search_threads.h"
#include "zentrova/search.h"

namespace zentrova {

class Search {
 public:
  // Room for `workers` workers (1 .. kMaxSearchWorkers); threads start when
  // a call first needs them. With one_call they end with the first call (see
  // SearchThreads). ready() is false when memory ran out.
  explicit Search(int workers, bool one_call = false) noexcept;
  bool ready() const { return threads_.ready() && spaces_ != nullptr; }
  int workers() const { return threads_.capacity(); }

  // See IdentifyFingerWith and FindDuplicatesWith in zentrova/search.h.
  int32_t Identify(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t level,
                   int32_t* match_index, int32_t* scores) noexcept;
  int32_t FindDuplicates(const uint8_t* gallery, int32_t count, int32_t level,
                         ZentrovaDuplicateCallback callback, void* user) noexcept;

  // For searches of other kinds (match/search/record_search.h): body(threads) runs
  // with this object's calls held and the calling thread marked as inside a
  // callback, so that a call from within gets ZENTROVA_SEARCH_BUSY. False,
  // with body not run, when called from inside a callback.
  template <class Body>
  bool RunExclusive(Body&& body) noexcept {
    if (CalledFromCallback()) return false;
    const std::lock_guard<std::mutex> call(calls_);
    reporter_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    body(threads_);
    reporter_.store(std::thread::id{}, std::memory_order_relaxed);
    return true;
  }

  // A worker's workspace, for tests that look at what its caches rebuilt.
  const MatchWorkspace& Workspace(int worker) const { return spaces_[worker].workspace; }
  int StartedThreads() const { return threads_.started(); }

 private:
  // Workers write their workspaces on every comparison: no two share a cache
  // line.
  struct alignas(64) WorkerSpace {
    MatchWorkspace workspace;
  };

  // Whether the calling thread is inside one of this object's duplicate
  // callbacks: a call from there would wait for itself.
  bool CalledFromCallback() const {
    return reporter_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  int32_t* Order(int32_t count) noexcept;

  SearchThreads threads_;
  std::unique_ptr<WorkerSpace[]> spaces_;
  std::unique_ptr<int32_t[]> order_;  // the search order, kept for the next call
  size_t order_capacity_ = 0;
  SortedIndexScratch sort_scratch_;          // working memory of the order, kept likewise
  std::mutex calls_;                         // one call at a time; the others wait
  std::atomic<std::thread::id> reporter_{};  // the thread running a duplicate callback
};

// A search object on the heap for `threads` threads (0 or less: one per
// core), or null when memory runs out.
Search* NewSearch(int32_t threads) noexcept;

// See IdentifyFinger in zentrova/search.h: a search object for the one call.
int32_t IdentifyFinger(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t level,
                       int32_t threads, int32_t* match_index, int32_t* scores);

// See FindDuplicates in zentrova/search.h.
int32_t FindDuplicates(const uint8_t* gallery, int32_t count, int32_t level, int32_t threads,
                       ZentrovaDuplicateCallback callback, void* user);

}  // namespace zentrova
