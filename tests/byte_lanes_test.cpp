#include "image/byte_lanes.h"

#include <gtest/gtest.h>

namespace zentrova {
namespace {

// Every 16-bit mask to lanes and back, lane i standing for bit i in memory
// order; and the zero test lane by lane on values around 0.
TEST(ByteLanes, MasksAndLanesConvertBothWaysForEveryMask) {
  for (uint32_t bits = 0; bits < 0x10000; ++bits) {
    const ByteLanes lanes = BitLanes(bits);
    uint8_t bytes[kByteLanes];
    StoreByteLanes(bytes, lanes);
    for (int i = 0; i < kByteLanes; ++i)
      ASSERT_EQ(bytes[i], ((bits >> i) & 1) != 0 ? 0xFF : 0) << bits << " lane " << i;
    ASSERT_EQ(LaneBits(lanes), bits);
  }
  const uint8_t values[kByteLanes] = {0, 1, 255, 0, 128, 0, 0, 7, 0, 2, 254, 0, 0, 0, 64, 0};
  uint32_t expected = 0;
  for (int i = 0; i < kByteLanes; ++i) expected |= uint32_t{values[i] == 0} << i;
  EXPECT_EQ(LaneBits(ZeroLanes(LoadByteLanes(values))), expected);
}

}  // namespace
}  // namespace zentrova
