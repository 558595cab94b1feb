// The lane helpers give the same lane values on every byte order: checked
// through memory, lane by lane.
#include "image/lane_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Words8 = uint16_t __attribute__((vector_size(16)));
using Words16 = uint16_t __attribute__((vector_size(32)));
using Lanes8 = uint32_t __attribute__((vector_size(32)));
using Pairs4 = uint64_t __attribute__((vector_size(32)));

TEST(LaneOrder, WideningZeroExtendsEveryLane) {
  Bytes16 bytes;
  // The values fall from 255 to 60 without repeating, so a misplaced lane shows; sign extension
  // would turn lane 0 into 65535.
  for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(255 - 13 * i);
  const Bytes32 spread = zentrova::ZeroExtendedParts<2>(bytes);
  Words16 words;
  std::memcpy(&words, &spread, sizeof words);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(words[i], bytes[i]) << i;

  Words8 narrow;
  // Even lane 7, at 36842, has its top bit set, so sign extension would fail in each lane.
  for (int i = 0; i < 8; ++i) narrow[i] = uint16_t(65535 - 4099 * i);
  const Words16 wide_parts = zentrova::ZeroExtendedParts<2>(narrow);
  Lanes8 lanes;
  std::memcpy(&lanes, &wide_parts, sizeof lanes);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lanes[i], narrow[i]) << i;
}

TEST(LaneOrder, NarrowingKeepsTheLowByteOfEveryLane) {
  const Lanes8 lanes = {0, 1, 255, 256, 0x1234, 0xFFFFFFFF, 77, 0x80000001};
  Bytes32 bytes;
  std::memcpy(&bytes, &lanes, sizeof bytes);
  const auto low = zentrova::LowPartsOfLanes<4>(bytes);
  // The low byte is taken by value, not by address: 256 gives 0, 0x1234 gives 0x34 and 0x80000001
  // gives 1.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(low[i], uint8_t(lanes[i])) << i;
}

TEST(LaneOrder, NextLaneWithinPairsMovesEvenLanesUp) {
  const Lanes8 lanes = {1, 2, 3, 4, 5, 6, 7, 8};
  // The casts keep the bits and only regroup the lanes. The result should read {0, 1, 0, 3, 0, 5,
  // 0, 7}: old odd lanes are dropped and nothing crosses into the next pair.
  const Lanes8 moved = Lanes8(zentrova::NextLaneWithinPairs(Pairs4(lanes)));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(moved[2 * k], 0u) << k;
    EXPECT_EQ(moved[2 * k + 1], lanes[2 * k]) << k;
  }
}

}  // namespace
