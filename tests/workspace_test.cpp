#include "image/workspace.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "image/working_memory.h"

namespace {

using zentrova::Workspace;

bool RefuseAll(std::size_t) {
  return false;
}

TEST(Workspace, ReservationRefusedByTheGateGivesNothing) {
  zentrova::SetAllocationGate(RefuseAll);
  const bool reserved = Workspace::Reserve(1024).has_value();
  zentrova::SetAllocationGate(nullptr);
  EXPECT_FALSE(reserved);
}

// Blocks start on vector boundaries, end where the next may start, and the
// last byte of the reservation can be taken but not one more.
TEST(Workspace, BlocksAreAlignedAndFillTheReservationExactly) {
  auto w = Workspace::Reserve(3 * Workspace::kAlignment + 8);
  ASSERT_TRUE(w);
  uint8_t* a = w->Take<uint8_t>(1);
  uint32_t* b = w->Take<uint32_t>(Workspace::kAlignment / 4);
  uint8_t* c = w->Take<uint8_t>(Workspace::kAlignment + 8);
  ASSERT_TRUE(a && b && c);
  // Sanitizer builds keep a poisoned zone after every block.
  constexpr size_t step = Workspace::kAlignment + Workspace::kRedzone;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % Workspace::kAlignment, 0u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b), a + step);
  EXPECT_EQ(c, a + 2 * step);
  EXPECT_EQ(w->peak(), w->capacity());
  EXPECT_FALSE(w->exhausted());
  EXPECT_EQ(w->Take<uint8_t>(1), nullptr);
  EXPECT_TRUE(w->exhausted());
}

TEST(Workspace, ScopeGivesBackWhatWasTakenInsideIt) {
  auto w = Workspace::Reserve(256);
  ASSERT_TRUE(w);
  uint8_t* outer = w->Take<uint8_t>(64);
  uint8_t* first = nullptr;
  {
    const Workspace::Scope scope(*w);
    first = w->Take<uint8_t>(192);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w->Take<uint8_t>(1), nullptr);
  }
  w->Reset();
  EXPECT_EQ(w->Take<uint8_t>(64), outer);
  {
    const Workspace::Scope scope(*w);
    EXPECT_EQ(w->Take<uint8_t>(192), first);
  }
  EXPECT_EQ(w->Take<uint8_t>(192), first);
}

TEST(Workspace, TakeZeroedClearsMemoryUsedBefore) {
  auto w = Workspace::Reserve(128);
  ASSERT_TRUE(w);
  {
    const Workspace::Scope scope(*w);
    uint16_t* used = w->Take<uint16_t>(64);
    for (int i = 0; i < 64; ++i) used[i] = 0xFFFF;
  }
  const uint16_t* zeroed = w->TakeZeroed<uint16_t>(64);
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  // A count whose byte size would overflow is refused, not wrapped.
  EXPECT_EQ(w->Take<uint64_t>(SIZE_MAX / 4), nullptr);
}

}  // namespace
