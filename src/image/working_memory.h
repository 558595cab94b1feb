// Working memory of the library: every buffer a call allocates comes from
// here. A build with ZENTROVA_ALLOCATION_GATE lets a test refuse any chosen
// allocation (the n-th of a call, say), so that the test can show that each
// call either completes or reports exhausted memory, whichever allocation
// fails. Without the gate the functions are plain nothrow allocations.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace zentrova {

#if defined(ZENTROVA_ALLOCATION_GATE)
// Asked before every allocation with its size in bytes; false refuses it.
using AllocationGate = bool (*)(std::size_t bytes);
// Installs a gate for the calling thread (nullptr removes it). Test builds only.
void SetAllocationGate(AllocationGate gate) noexcept;
bool WorkingMemoryGranted(std::size_t bytes) noexcept;
#else
constexpr bool WorkingMemoryGranted(std::size_t) noexcept { return true; }
#endif

// `count` value-initialised elements, or null when memory runs out.
template <class T>
std::unique_ptr<T[]> NewWorkingArray(std::size_t count) noexcept {
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
  if (!WorkingMemoryGranted(count * sizeof(T))) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// As NewWorkingArray, elements left uninitialised (for buffers that are
// written before they are read).
template <class T>
std::unique_ptr<T[]> NewUninitialisedArray(std::size_t count) noexcept {
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
  if (!WorkingMemoryGranted(count * sizeof(T))) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace zentrova
