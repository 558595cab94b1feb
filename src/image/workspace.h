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

#include "image/working_memory.h"

namespace zentrova {

class Workspace {
 public:
  // Every block starts on a boundary of this many bytes, as wide as any
  // vector unit the loops are compiled for, so loads never split a line.
  static constexpr std::size_t kAlignment = 64;

  // Reserves `bytes` in one allocation; nothing when memory runs out.
  static std::optional<Workspace> Reserve(std::size_t bytes) noexcept {
    Workspace w;
    w.block_ = NewUninitialisedArray<std::byte>(bytes + kAlignment);
    if (!w.block_) return std::nullopt;
    const auto address = reinterpret_cast<std::uintptr_t>(w.block_.get());
    w.base_ = w.block_.get() + (kAlignment - address % kAlignment) % kAlignment;
    w.capacity_ = bytes;
    return w;
  }

  Workspace(Workspace&&) noexcept = default;
  Workspace& operator=(Workspace&&) noexcept = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // `count` elements with indeterminate values, or null when the
  // reservation has no room for them (then the workspace is exhausted).
  template <class T>
  T* Take(std::size_t count) noexcept {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= kAlignment);
    if (count > (capacity_ - used_) / sizeof(T)) {
      exhausted_ = true;
      return nullptr;
    }
    T* first = reinterpret_cast<T*>(base_ + used_);
    const std::size_t bytes = count * sizeof(T);
    peak_ = std::max(peak_, used_ + bytes);
    used_ = std::min(capacity_, used_ + (bytes + kAlignment - 1) / kAlignment * kAlignment);
    return first;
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
    explicit Scope(Workspace& workspace) noexcept : workspace_(workspace), mark_(workspace.used_) {}
    ~Scope() { workspace_.used_ = mark_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Workspace& workspace_;
    std::size_t mark_;
  };

  // True once a Take found no room.
  bool exhausted() const noexcept { return exhausted_; }
  std::size_t capacity() const noexcept { return capacity_; }
  // The least capacity that would have held everything taken so far.
  std::size_t peak() const noexcept { return peak_; }
  // Gives back everything and forgets an exhaustion (for a fresh run).
  void Reset() noexcept {
    used_ = 0;
    exhausted_ = false;
  }

 private:
  Workspace() = default;

  std::unique_ptr<std::byte[]> block_;
  std::byte* base_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t peak_ = 0;
  bool exhausted_ = false;
};

}  // namespace zentrova
