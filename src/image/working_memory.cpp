#include "image/working_memory.h"

#if defined(ZENTROVA_ALLOCATION_GATE)

namespace zentrova {

namespace {
// Per thread, so that tests running side by side do not see each other's gate.
thread_local AllocationGate current_gate = nullptr;
}  // namespace

void SetAllocationGate(AllocationGate gate) noexcept { current_gate = gate; }

bool WorkingMemoryGranted(std::size_t bytes) noexcept {
  return current_gate == nullptr || current_gate(bytes);
}

}  // namespace zentrova

#endif
