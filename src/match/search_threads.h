// The threads of one search call: started by the call and joined before it
// returns, so nothing outlives the call. Work is handed out through shared
// counters, so any number of workers finishes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace zentrova {

// Each worker costs a thread and a workspace of about 90 KB.
inline constexpr int kMaxSearchWorkers = 256;

// The number of workers for `requested` threads (0 or less: one per core,
// one when the core count is unknown), never more than there are jobs or
// kMaxSearchWorkers and never fewer than one.
inline int SearchWorkers(int requested, int64_t jobs) {
  int64_t n = requested > 0 ? requested : static_cast<int64_t>(std::thread::hardware_concurrency());
  n = std::min({n, jobs, int64_t{kMaxSearchWorkers}});
  return static_cast<int>(std::max<int64_t>(n, 1));
}

// Runs work(worker) for worker = 0 .. workers-1, worker 0 on the calling
// thread, and waits for all of them. A thread that cannot be started leaves
// its share to the others: work must draw its jobs from shared counters.
template <class Work>
void RunWorkers(int workers, Work&& work) noexcept {
  std::vector<std::thread> started;
  try {
    started.reserve(static_cast<size_t>(workers > 1 ? workers - 1 : 0));
    for (int w = 1; w < workers; ++w) started.emplace_back([&work, w] { work(w); });
  } catch (const std::exception&) {
    // Fewer threads than asked for: the ones running share the work.
  }
  work(0);
  for (std::thread& t : started) t.join();
}

}  // namespace zentrova
