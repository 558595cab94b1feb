// The working memory of one run, reserved in a single allocation before the
// run starts and handed out to its stages as they go. A stage takes what it
// needs inside a Scope and gives all of it back when the scope ends, so the
// reservation only has to cover the five working images and the largest
// stage. Once the reservation is granted nothing can fail halfway: a run
// either has all of its memory or none of it.
//
// Taking more than was reserved is a sizing fault, not a shortage of memory:
// Take then returns null and marks the workspace exhausted, and the stage
// leaves its output as it was. The run reports exhausted memory instead of a
// result, and the tests check that the reservation covers every stage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "image/working_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZENTROVA_WORKSPACE_REDZONES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTROVA_WORKSPACE_REDZONES 1
#endif
#endif
#if ZENTROVA_WORKSPACE_REDZONES
#include <sanitizer/asan_interface.h>
#endif

namespace zentrova {

class Workspace {
 public:
  // Every block starts on a boundary of this many bytes, as wide as any
  // vector unit the loops are compiled for, so loads never split a line.
  static constexpr std::size_t kAlignment = 64;
#if ZENTROVA_WORKSPACE_REDZONES
  // Under AddressSanitizer each block is followed by poisoned bytes, and
  // memory given back is poisoned again, so that a stage reading past its
  // block or keeping memory past its scope is caught as with the heap. The
  // reservation's capacity counts blocks only.
  static constexpr std::size_t kRedzone = kAlignment;
  static constexpr std::size_t kRedzoneBlocks = 4096;
#else
  static constexpr std::size_t kRedzone = 0;
  static constexpr std::size_t kRedzoneBlocks = 0;
#endif

  // Reserves `bytes` in one allocation; nothing when memory runs out.
  static std::optional<Workspace> Reserve(std::size_t bytes) noexcept {
    Workspace w;
    if (bytes > SIZE_MAX / 2) return std::nullopt;
    w.size_ = bytes + kAlignment + kRedzone * kRedzoneBlocks;
    w.block_ = NewUninitialisedArray<std::byte>(w.size_);
    if (!w.block_) return std::nullopt;
    const auto address = reinterpret_cast<std::uintptr_t>(w.block_.get());
    w.base_ = w.block_.get() + (kAlignment - address % kAlignment) % kAlignment;
    w.end_ = w.block_.get() + w.size_;
    w.capacity_ = bytes;
    Poison(w.base_, w.end_);
    return w;
  }

  Workspace(Workspace&& other) noexcept {
    *this = std::move(other);
  }
  Workspace& operator=(Workspace&& other) noexcept {
    Unpoison(block_.get(), block_.get() + size_);
    block_ = std::move(other.block_);
    base_ = std::exchange(other.base_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    used_ = std::exchange(other.used_, 0);
    offset_ = std::exchange(other.offset_, 0);
    peak_ = std::exchange(other.peak_, 0);
    exhausted_ = std::exchange(other.exhausted_, false);
    return *this;
  }
  ~Workspace() {
    Unpoison(block_.get(), block_.get() + size_);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // `count` elements with indeterminate values, or null when the
  // reservation has no room for them (then the workspace is exhausted).
  template <class T>
  T* Take(std::size_t count) noexcept {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kAlignment);
    const std::size_t rounded_limit = capacity_ - used_;
    if (count > rounded_limit / sizeof(T) ||
        count * sizeof(T) + kRedzone > std::size_t(end_ - base_) - offset_) {
      exhausted_ = true;
      return nullptr;
    }
    std::byte* const first = base_ + offset_;
    const std::size_t bytes = count * sizeof(T);
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    peak_ = std::max(peak_, used_ + bytes);
    used_ = std::min(capacity_, used_ + rounded);
    offset_ += rounded + kRedzone;
    Unpoison(first, first + bytes);
    return reinterpret_cast<T*>(first);
  }
  // As Take, every byte 0.
  template <class T>
  T* TakeZeroed(std::size_t count) noexcept {
    T* first = Take<T>(count);
    if (first != nullptr && count > 0) std::memset(static_cast<void*>(first), 0, count * sizeof(T));
    return first;
  }

  // Gives back, as it ends, everything taken since it began.
  class Scope {
   public:
    explicit Scope(Workspace& workspace) noexcept
        : workspace_(workspace), used_(workspace.used_), offset_(workspace.offset_) {}
    ~Scope() { workspace_.GiveBack(used_, offset_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Workspace& workspace_;
    std::size_t used_;
    std::size_t offset_;
  };

  // True once a Take found no room.
  bool exhausted() const noexcept {
    return exhausted_;
  }
  std::size_t capacity() const noexcept {
    return capacity_;
  }
  // The least capacity that would have held everything taken so far.
  std::size_t peak() const noexcept {
    return peak_;
  }
  // Gives back everything and forgets an exhaustion (for a fresh run).
  void Reset() noexcept {
    GiveBack(0, 0);
    exhausted_ = false;
  }

 private:
  Workspace() = default;

  void GiveBack(std::size_t used, std::size_t offset) noexcept {
    Poison(base_ + offset, base_ + offset_);
    used_ = used;
    offset_ = offset;
  }
  static void Poison([[maybe_unused]] std::byte* begin, [[maybe_unused]] std::byte* end) noexcept {
#if ZENTROVA_WORKSPACE_REDZONES
    if (begin != nullptr && end > begin) ASAN_POISON_MEMORY_REGION(begin, size_t(end - begin));
#endif
  }
  static void Unpoison([[maybe_unused]] std::byte* begin,
                       [[maybe_unused]] std::byte* end) noexcept {
#if ZENTROVA_WORKSPACE_REDZONES
    if (begin != nullptr && end > begin) ASAN_UNPOISON_MEMORY_REGION(begin, size_t(end - begin));
#endif
  }

  std::unique_ptr<std::byte[]> block_;
  std::byte* base_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t size_ = 0;      // of the allocation
  std::size_t capacity_ = 0;  // what blocks may take, redzones apart
  std::size_t used_ = 0;      // by blocks, rounded to the alignment
  std::size_t offset_ = 0;    // of the next block, redzones included
  std::size_t peak_ = 0;
  bool exhausted_ = false;
};

// Base of the objects that point into workspace memory (window sums, row
// rings): they move but never copy, so that no two of them write the same
// blocks by accident.
class WorkspaceView {
 public:
  WorkspaceView() = default;
  WorkspaceView(WorkspaceView&&) noexcept = default;
  WorkspaceView& operator=(WorkspaceView&&) noexcept = default;
  WorkspaceView(const WorkspaceView&) = delete;
  WorkspaceView& operator=(const WorkspaceView&) = delete;
};

}  // namespace zentrova
