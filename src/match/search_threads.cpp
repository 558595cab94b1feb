/*
 * Runs successive jobs on a pool of helper threads that starts threads on demand, with the caller
 * acting as worker 0. RunJob publishes a job under the mutex and advances a generation counter;
 * each Serve loop compares that counter with the last value it saw to notice new work. The last
 * helper to finish wakes the caller, so the job's context stays in use only until RunJob returns.
 */
#include "match/search_threads.h"

#include <system_error>

#include "image/working_memory.h"

namespace zentrova {

SearchThreads::SearchThreads(int capacity) noexcept
    : capacity_(std::clamp(capacity, 1, kMaxSearchWorkers)) {
  if (capacity_ > 1) threads_ = NewWorkingArray<std::thread>(static_cast<size_t>(capacity_ - 1));
}

SearchThreads::~SearchThreads() {
  {
    // Set under the mutex so that a helper between testing its condition and going to sleep cannot
    // miss the wake-up.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (int t = 0; t < started_; ++t) threads_[t].join();
}

void SearchThreads::RunJob(int workers, Job job, void* context) noexcept {
  workers = std::clamp(workers, 1, ready() ? capacity_ : 1);
  uint64_t generation;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    generation = generation_;
  }
  // A new thread waits for the job after `generation`: the one set below.
  while (started_ < workers - 1) {
    try {
      threads_[started_] = std::thread(&SearchThreads::Serve, this, started_ + 1, generation);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the ones running share the work
    }
    ++started_;
  }
  const int helpers = std::min(started_, workers - 1);
  if (helpers > 0) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      context_ = context;
      jobWorkers_ = helpers + 1;
      running_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
  }
  job(context, 0);
  if (helpers > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
  }
}

void SearchThreads::Serve(int worker, uint64_t seen) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    // Helpers left out are not counted in running_, so they must not decrement it: with
    // jobWorkers_ 3, only workers 1 and 2 do.
    if (worker >= jobWorkers_) continue;  // a smaller job than the pool
    const Job job = job_;
    void* const context = context_;
    lock.unlock();
    job(context, worker);
    lock.lock();
    if (--running_ == 0) finished_.notify_one();
  }
}

}  // namespace zentrova
