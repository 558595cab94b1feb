/*
 * Compares prepared minutiae records on a search object's threads, either one probe against a
 * gallery or the gallery against itself. Workers claim work from a shared atomic counter, and both
 * searches score through the same calibrated comparison, so min_score is on the calibrated scale.
 * Identification fills one score slot per entry and ranks them once the workers are done. The
 * duplicate search works in rounds: workers collect pairs in their own lists, then the calling
 * thread merges, sorts and reports them, so the callback never runs on a worker thread.
 */
#include "match/search/record_search.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "image/working_memory.h"
#include "match/records/calibrate_score.h"
#include "match/records/compare_prepared.h"

namespace zentrova {
namespace {

using records::PreparedRecord;
using records::RecordGallery;

// Gallery entries a worker takes at a time.
constexpr int32_t kChunk = 32;
// Comparisons of one round of the duplicate search, between two reports.
constexpr int64_t kRoundComparisons = int64_t{1} << 18;

int32_t Score(const PreparedRecord& a, const PreparedRecord& b) {
  return records::CalibrateScore(records::ComparePrepared(a, b).raw);
}

struct Pair {
  int32_t first;
  int32_t second;
  int32_t score;
};

}  // namespace

int32_t IdentifyRecord(Search& search, const records::RecordMinutiae& probe,
                       const RecordGallery& gallery, int32_t min_score, int32_t top,
                       int32_t* indices, int32_t* scores, int32_t* found) noexcept {
  if (indices == nullptr || found == nullptr || top < 0) return ZENTROVA_INVALID;
  const int32_t count = gallery.size();
  // An empty gallery still gets one slot; the call then ends with ZENTROVA_OK and zero found.
  const size_t slots = static_cast<size_t>(std::max(count, 1));
  const auto prepared = NewUninitialisedArray<PreparedRecord>(1);
  const auto all = NewUninitialisedArray<int32_t>(slots);
  const auto order = NewUninitialisedArray<int32_t>(slots);
  if (prepared == nullptr || all == nullptr || order == nullptr) return ZENTROVA_NO_MEMORY;
  records::PrepareRecord(probe, prepared[0]);
  const PreparedRecord& p = prepared[0];

  std::atomic<int32_t> next{0};
  auto work = [&](int) {
    for (;;) {
      // Each claim yields a distinct range, so workers write separate slots of all without a lock.
      // With 70 entries the claims begin at 0, 32 and 64, the last cut to 64..69; a claim of 96
      // ends its worker.
      const int32_t begin = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= count) return;
      const int32_t end = std::min(count, begin + kChunk);
      for (int32_t i = begin; i < end; ++i) all[size_t(i)] = Score(p, gallery.at(i));
    }
  };
  const bool ran = search.RunExclusive([&](SearchThreads& threads) {
    if (count > 0) threads.Run(SearchWorkers(threads.capacity(), count), work);
  });
  if (!ran) return ZENTROVA_SEARCH_BUSY;

  // Every score is the pair's own, so the list does not depend on which
  // worker computed which: best first, equal scores by gallery index.
  int32_t candidates = 0;
  for (int32_t i = 0; i < count; ++i)
    if (all[size_t(i)] >= min_score) order[size_t(candidates++)] = i;
  const int32_t kept = std::min(top, candidates);
  // Only the first kept places are sorted. Scores 40, 70, 10, 70 with min_score 30 and top 2 leave
  // candidates 0, 1, 3 and return 1, 3.
  std::partial_sort(order.get(), order.get() + kept, order.get() + candidates,
                    [&](int32_t a, int32_t b) {
                      const int32_t sa = all[size_t(a)];
                      const int32_t sb = all[size_t(b)];
                      return sa != sb ? sa > sb : a < b;
                    });
  for (int32_t k = 0; k < kept; ++k) {
    indices[k] = order[size_t(k)];
    if (scores != nullptr) scores[k] = all[size_t(order[size_t(k)])];
  }
  *found = kept;
  return ZENTROVA_OK;
}

int32_t FindRecordDuplicates(Search& search, const RecordGallery& gallery, int32_t min_score,
                             ZentrovaDuplicateCallback callback, void* user) noexcept {
  if (callback == nullptr) return ZENTROVA_INVALID;
  int32_t result = ZENTROVA_OK;
  const bool ran = search.RunExclusive([&](SearchThreads& threads) {
    const int32_t count = gallery.size();
    // Widened before multiplying: 100000 entries make 4999950000 pairs, beyond 32 bits.
    const int64_t total = int64_t{count} * (count - 1) / 2;
    const int capacity = threads.capacity();
    std::vector<std::vector<Pair>> found;
    try {
      found.resize(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
      result = ZENTROVA_NO_MEMORY;
      return;
    }
    int64_t done = 0;
    int32_t row = 0;
    while (row < count) {
      // A round: the rows from `row` holding about kRoundComparisons pairs.
      int32_t end = row;
      int64_t comparisons = 0;
      // Rows are taken whole, so a round may overshoot. With 1000 entries the first round takes
      // 311 rows, 262484 comparisons, and the second the remaining 237016.
      while (end < count && (comparisons == 0 || comparisons < kRoundComparisons)) {
        comparisons += count - 1 - end;
        ++end;
      }
      std::atomic<int32_t> next{row};
      std::atomic<bool> failed{false};
      auto work = [&](int worker) {
        // Worker numbers stay below capacity, the size of found, and each worker appends only to
        // its own list.
        std::vector<Pair>& mine = found[size_t(worker)];
        for (;;) {
          const int32_t i = next.fetch_add(1, std::memory_order_relaxed);
          if (i >= end) return;
          for (int32_t j = i + 1; j < count; ++j) {
            const int32_t s = Score(gallery.at(i), gallery.at(j));
            if (s < min_score) continue;
            try {
              mine.push_back({i, j, s});
            } catch (const std::bad_alloc&) {
              // Caught here because Run is noexcept. The other workers finish the round, but none
              // of its pairs are reported; earlier rounds already were.
              failed.store(true, std::memory_order_relaxed);
              return;
            }
          }
        }
      };
      threads.Run(SearchWorkers(capacity, end - row), work);
      if (failed.load(std::memory_order_relaxed)) {
        result = ZENTROVA_NO_MEMORY;
        return;
      }
      std::vector<Pair> round;
      try {
        for (std::vector<Pair>& mine : found) {
          round.insert(round.end(), mine.begin(), mine.end());
          // Emptied so that the next round does not report these pairs again.
          mine.clear();
        }
      } catch (const std::bad_alloc&) {
        result = ZENTROVA_NO_MEMORY;
        return;
      }
      // Workers finish rows in varying order. Sorting within a round, with rounds in row order,
      // makes the whole report sequence independent of the threads.
      std::sort(round.begin(), round.end(), [](const Pair& a, const Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
      });
      // Added before reporting, so every pair of a round carries the progress reached at that
      // round's end.
      done += comparisons;
      for (const Pair& pair : round) {
        if (callback(user, pair.first, pair.second, pair.score, done, total) != 0) {
          result = 0;
          return;
        }
      }
      // Reports progress even for a round without pairs, and gives the callback a chance to stop
      // there.
      if (callback(user, -1, -1, 0, done, total) != 0) {
        result = 0;
        return;
      }
      row = end;
    }
    if (count <= 1 && callback(user, -1, -1, 0, 0, 0) != 0) result = 0;
  });
  return ran ? result : ZENTROVA_SEARCH_BUSY;
}

}  // namespace zentrova
