/*
 * Keeps a fixed table of paths that a signal handler can walk without locking or allocating. The
 * constructor claims a free slot and publishes its path, and the destructor frees it. The handler
 * then ends the process by the signal's default action.
 */
#include "temporary_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace zentrova_tools {

namespace {

// A slot is free (0), being filled (1) or holds a registered path (2). The
// handler reads only slots in state 2, whose path is complete.
constexpr size_t kLongestPath = 4096;
struct Slot {
  std::atomic<int> state{0};
  char path[kLongestPath];
};
std::array<Slot, kMaxTemporaryFiles> slots;

extern "C" void RemoveAndEnd(int signal_number) {
  for (Slot& slot : slots)
    if (slot.state.load() == 2) ::unlink(slot.path);
  // The signal stays blocked during its handler, so the one raised here is delivered on return.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  });
}

TemporaryFile::TemporaryFile(const std::string& path) {
  // 4095 bytes still fit with the terminator; a longer path leaves slot_ at -1.
  if (path.size() >= kLongestPath) return;
  for (size_t i = 0; i < slots.size(); ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2);
    slot_ = int(i);
    return;
  }
}

TemporaryFile::~TemporaryFile() {
  if (slot_ >= 0) slots[size_t(slot_)].state.store(0);
}

}  // namespace zentrova_tools
