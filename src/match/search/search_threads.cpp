#include "match/search/search_threads.h"

#include <system_error>

#include "image/working_memory.h"

namespace zentrova {

SearchThreads::SearchThreads(int capacity, bool one_run) noexcept
    : capacity_(std::clamp(capacity, 1, kMaxSearchWorkers)), one_run_(one_run) {
  if (capacity_ > 1) threads_ = NewWorkingArray<std::thread>(static_cast<size_t>(capacity_ - 1));
}

SearchThreads::~SearchThreads() {
  stopping_.store(true, std::memory_order_relaxed);
  call_.fetch_add(uint32_t{1} << kWorkerBits, std::memory_order_release);
  AnnounceCall();
  for (int t = 0; t < started_; ++t) threads_[t].join();
}

void SearchThreads::RunJob(int workers, Job job, void* context) noexcept {
  workers = std::clamp(workers, 1, ready() && !(one_run_ && ran_) ? capacity_ : 1);
  ran_ = true;
  const int helpers = workers - 1;
  const uint32_t previous = call_.load(std::memory_order_relaxed);
  const uint32_t number = ((previous >> kWorkerBits) + 1) << kWorkerBits;
  if (helpers > 0) {
    job_ = job;
    context_ = context;
    entry_.store(number, std::memory_order_relaxed);
    call_.store(number | static_cast<uint32_t>(workers), std::memory_order_release);
    AnnounceCall();
  }
  // Threads not running yet are started with the job already published, so
  // they join it at once instead of first falling asleep.
  while (started_ < helpers) {
    try {
      threads_[started_] = std::thread(&SearchThreads::Serve, this, started_ + 1, previous);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the ones running share the work
    }
    ++started_;
  }
  job(context, 0);
  if (helpers > 0 && (entry_.fetch_or(kClosed, std::memory_order_acq_rel) & kInside) != 0)
    WaitForWorkersInside();
}

void SearchThreads::Serve(int worker, uint32_t seen) noexcept {
  for (;;) {
    WaitForCall(seen);
    seen = call_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_relaxed)) return;
    if (worker >= static_cast<int>(seen & kWorkerMask)) continue;  // a smaller job than the pool
    const uint32_t number = seen & ~kWorkerMask;
    uint32_t entry = entry_.load(std::memory_order_acquire);
    bool joined = false;
    while ((entry & ~kWorkerMask) == number && (entry & kClosed) == 0 &&
           !(joined = entry_.compare_exchange_weak(entry, entry + 1, std::memory_order_acq_rel))) {
    }
    if (joined) {
      job_(context_, worker);
      if ((entry_.fetch_sub(1, std::memory_order_acq_rel) & (kClosed | kInside)) == (kClosed | 1))
        AnnounceLastOut();
    }
    if (one_run_) return;
  }
}

#if defined(__linux__)

void SearchThreads::WaitForCall(uint32_t seen) noexcept {
  call_.wait(seen, std::memory_order_acquire);
}

void SearchThreads::AnnounceCall() noexcept {
  call_.notify_all();
}

void SearchThreads::WaitForWorkersInside() noexcept {
  for (uint32_t entry; ((entry = entry_.load(std::memory_order_acquire)) & kInside) != 0;)
    entry_.wait(entry, std::memory_order_acquire);
}

void SearchThreads::AnnounceLastOut() noexcept {
  entry_.notify_one();
}

#else

// A sleeper tests the atomic under the lock; taking the lock after the
// atomic changed, before notifying, means that it either sees the change or
// is already asleep and gets the notice.
void SearchThreads::WaitForCall(uint32_t seen) noexcept {
  std::unique_lock<std::mutex> lock(sleep_);
  call_changed_.wait(lock, [&] { return call_.load(std::memory_order_acquire) != seen; });
}

void SearchThreads::AnnounceCall() noexcept {
  { const std::lock_guard<std::mutex> lock(sleep_); }
  call_changed_.notify_all();
}

void SearchThreads::WaitForWorkersInside() noexcept {
  std::unique_lock<std::mutex> lock(sleep_);
  workers_done_.wait(lock, [&] { return (entry_.load(std::memory_order_acquire) & kInside) == 0; });
}

void SearchThreads::AnnounceLastOut() noexcept {
  { const std::lock_guard<std::mutex> lock(sleep_); }
  workers_done_.notify_one();
}

#endif

}  // namespace zentrova
