/*
 * Runs indexed work on a pool of threads and keeps their output lines whole around a progress bar.
 * Progress guards its state with one mutex: the Locked helpers expect the caller to hold it, and
 * each line is printed by clearing the bar, writing and drawing the bar again.
 */
#include "parallel_work.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace zentrova_tools {

// hardware_concurrency may return 0 when the number is unknown; the floor of 1 keeps ParallelFor
// working.
unsigned WorkerCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void ParallelFor(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  const size_t threads = std::min<size_t>(WorkerCount(), count);
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      // The shared counter hands each index to exactly one thread, so slow items do not hold up
      // the rest. With a count of 0 no thread is started.
      for (size_t i; (i = next++) < count;) work(i);
    });
  for (std::thread& t : pool) t.join();
}

bool StderrIsTerminal() { return isatty(fileno(stderr)) == 1; }

Progress::Progress(std::string label, size_t total, bool show_bar)
    : label_(std::move(label)), total_(total), bar_(show_bar && StderrIsTerminal()) {}

Progress::~Progress() { Finish(); }

void Progress::ClearLocked() {
  if (bar_) std::fprintf(stderr, "\r\033[K");
}

void Progress::DrawLocked() {
  if (!bar_ || total_ == 0) return;
  constexpr size_t kWidth = 40;
  // For 25 of 100 items this gives 25 * 40 / 100 = 10 marks; the resize pads with dots, or cuts
  // the bar at 40.
  const size_t filled = done_ * kWidth / total_;
  std::string bar(filled, '#');
  bar.resize(kWidth, '.');
  std::fprintf(stderr, "\r%s [%s] %zu/%zu", label_.c_str(), bar.c_str(), done_, total_);
  std::fflush(stderr);
}

void Progress::Out(const std::string& line) {
  std::lock_guard lock(mutex_);
  ClearLocked();
  std::fflush(stderr);
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  DrawLocked();
}

void Progress::Err(const std::string& line) {
  std::lock_guard lock(mutex_);
  ClearLocked();
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  DrawLocked();
}

void Progress::Advance() {
  std::lock_guard lock(mutex_);
  ++done_;
  DrawLocked();
}

void Progress::Finish() {
  std::lock_guard lock(mutex_);
  ClearLocked();
  std::fflush(stderr);
  // Stops later lines from drawing the bar again and makes a second call, such as the
  // destructor's, harmless.
  bar_ = false;
}

}  // namespace zentrova_tools
