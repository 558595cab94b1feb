// The worker threads of a search: started when a call first needs them and
// kept, asleep, until their owner goes, so that a later call costs a wake-up
// rather than a thread start. Work is handed out through shared counters, so
// any number of workers finishes it.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zentrova {

// Each worker costs a thread and a workspace of about 130 KB.
inline constexpr int kMaxSearchWorkers = 256;

// The number of workers for `requested` threads (0 or less: one per core,
// one when the core count is unknown), never more than there are jobs or
// kMaxSearchWorkers and never fewer than one.
inline int SearchWorkers(int requested, int64_t jobs) {
  int64_t n = requested > 0 ? requested : static_cast<int64_t>(std::thread::hardware_concurrency());
  n = std::min({n, jobs, int64_t{kMaxSearchWorkers}});
  return static_cast<int>(std::max<int64_t>(n, 1));
}

class SearchThreads {
 public:
  // Room for `capacity` workers: the calling thread and capacity - 1 threads
  // of its own, none started yet. ready() is false when memory ran out.
  // With one_run the threads end after the first Run (a search of one call:
  // threads that end at once are joined sooner than sleepers woken to stop),
  // and later Runs have the calling thread alone.
  explicit SearchThreads(int capacity, bool one_run = false) noexcept;
  ~SearchThreads();  // wakes, stops and joins every thread started
  SearchThreads(const SearchThreads&) = delete;
  SearchThreads& operator=(const SearchThreads&) = delete;

  bool ready() const { return capacity_ == 1 || threads_ != nullptr; }
  int capacity() const { return capacity_; }
  int started() const { return started_; }  // threads running besides the caller

  // Runs work(worker) for worker = 0 .. workers-1 (at most capacity), worker
  // 0 on the calling thread. Threads are started as first needed; one that
  // cannot be started, or that wakes only after the calling thread's own
  // work is done, leaves its share to the others: Run returns once the
  // calling thread and every worker that did join have returned, never
  // waiting for a thread the system has not run yet. One Run at a time: the
  // owner serialises its calls.
  template <class Work>
  void Run(int workers, Work& work) noexcept {
    RunJob(
        workers, [](void* w, int worker) { (*static_cast<Work*>(w))(worker); }, &work);
  }

 private:
  using Job = void (*)(void* context, int worker);
  void RunJob(int workers, Job job, void* context) noexcept;
  void Serve(int worker, uint32_t seen) noexcept;

  int capacity_;
  bool one_run_;
  bool ran_ = false;
  std::unique_ptr<std::thread[]> threads_;  // capacity_ - 1 slots, the first started_ running
  int started_ = 0;

  // The job: written by Run before it publishes the job in `call_`, read by
  // the workers that take part once they see it there.
  Job job_ = nullptr;
  void* context_ = nullptr;
  // A job's number (bits kWorkerBits and up) and how many workers it has
  // room for (the low bits), in one word, so that a worker sees both of one
  // job. The threads sleep on it.
  static constexpr int kWorkerBits = 9;  // kMaxSearchWorkers fits
  static constexpr uint32_t kWorkerMask = (uint32_t{1} << kWorkerBits) - 1;
  std::atomic<uint32_t> call_{0};
  // Who is inside the job: its number (bits kWorkerBits and up, as in
  // call_), kClosed once the calling thread's own work is done, and the
  // threads that joined and have not yet left (the low bits). A thread joins
  // only an open job of the number it woke for, so a job once closed and
  // empty is never touched again. The calling thread sleeps on it.
  static constexpr uint32_t kClosed = uint32_t{1} << (kWorkerBits - 1);
  static constexpr uint32_t kInside = kClosed - 1;  // 255 threads at most
  std::atomic<uint32_t> entry_{0};
  std::atomic<bool> stopping_{false};

  // Sleeping on call_ and entry_ and waking the sleepers. On Linux the
  // atomics' own wait (a futex: one system call wakes every thread, with no
  // lock for each to take in turn); elsewhere a lock and condition variables,
  // since the standard library's atomic wait without a futex was seen to
  // miss wake-ups (the 32-bit Windows build hung).
  void WaitForCall(uint32_t seen) noexcept;
  void AnnounceCall() noexcept;
  void WaitForWorkersInside() noexcept;
  void AnnounceLastOut() noexcept;
#if !defined(__linux__)
  std::mutex sleep_;
  std::condition_variable call_changed_;
  std::condition_variable workers_done_;
#endif
};

}  // namespace zentrova
