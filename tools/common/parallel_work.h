// Work spread over every core, and the progress of long batches: a bar on a
// terminal, nothing extra elsewhere (the per-item lines are the record).
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace zentrova_tools {

// Number of worker threads: the machine's cores.
unsigned WorkerCount();

// Runs work(i) for every i in 0..count-1 on WorkerCount() threads (fewer when
// count is small). Exceptions must not leave work.
void ParallelFor(size_t count, const std::function<void(size_t)>& work);

// Lines on stdout and stderr from many threads, kept whole, with a progress
// bar on stderr redrawn below them when stderr is a terminal.
class Progress {
 public:
  Progress(std::string label, size_t total, bool show_bar);
  ~Progress();
  void Out(const std::string& line);  // a line on stdout
  void Err(const std::string& line);  // a line on stderr
  void Advance();                     // one more item done
  void Finish();                      // removes the bar

 private:
  void DrawLocked();
  void ClearLocked();
  std::mutex mutex_;
  std::string label_;
  size_t total_;
  size_t done_ = 0;
  bool bar_;
};

// Whether stderr is a terminal.
bool StderrIsTerminal();

}  // namespace zentrova_tools
