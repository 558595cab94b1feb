// The search's worker threads: every job's work done exactly once, whatever
// the number of workers asked for from one call to the next, and whichever
// threads wake in time to take part.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "match/search/search_threads.h"

namespace {

using zentrova::SearchThreads;

// Runs `runs` jobs of 64 items shared through a counter, the k-th on
// 1 + k % capacity workers, and checks that each job did every item once.
// Returns the number of times a thread besides the caller took part (items
// take a microsecond or so, long enough for woken threads to join).
int RunJobs(SearchThreads& threads, int runs) {
  int helped = 0;
  for (int k = 0; k < runs; ++k) {
    std::atomic<int> next{0};
    std::vector<int> done(64, 0);
    std::vector<int> workersSeen(threads.capacity(), 0);
    auto work = [&](int worker) {
      ++workersSeen[worker];
      for (int item; (item = next.fetch_add(1)) < 64;) {
        for (std::atomic<int> spin{0}; spin.load(std::memory_order_relaxed) < 500;)
          spin.fetch_add(1, std::memory_order_relaxed);
        ++done[item];
      }
    };
    const int workers = 1 + k % threads.capacity();
    threads.Run(workers, work);
    EXPECT_EQ(done, std::vector<int>(64, 1)) << "run " << k << " on " << workers << " workers";
    EXPECT_EQ(workersSeen[0], 1);  // the calling thread always takes part
    for (int w = 1; w < threads.capacity(); ++w) {
      EXPECT_LE(workersSeen[w], w < workers ? 1 : 0) << "worker " << w;
      helped += workersSeen[w];
    }
  }
  return helped;
}

TEST(SearchThreads, EveryJobDoneOnceWhateverTheWorkers) {
  for (int capacity : {1, 2, 5}) {
    SearchThreads threads(capacity);
    ASSERT_TRUE(threads.ready());
    const int helped = RunJobs(threads, 300);
    EXPECT_EQ(threads.started(), capacity - 1);
    if (capacity > 1) {
      EXPECT_GT(helped, 0);
    }
  }
}

// A pool for one call: its threads end with the first job, and later jobs
// run on the calling thread alone.
TEST(SearchThreads, OneRunPoolLeavesLaterJobsToTheCaller) {
  SearchThreads threads(4, true);
  ASSERT_TRUE(threads.ready());
  RunJobs(threads, 1);
  std::atomic<int> calls{0};
  auto work = [&](int worker) {
    EXPECT_EQ(worker, 0);
    ++calls;
  };
  threads.Run(4, work);
  EXPECT_EQ(calls, 1);
}

}  // namespace
