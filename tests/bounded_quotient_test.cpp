// Restoring division for quotients of a few bits, in every integer width the
// stages use and on vectors, against the ordinary division.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "image/bounded_quotient.h"

namespace zentrova {
namespace {

// Eight steps give every quotient below 256. Small divisors are checked for
// every dividend; larger ones (up to 65 x 65 windows and beyond) at both ends
// of every quotient's run of dividends, where a step that compares or
// subtracts wrongly shows first.
TEST(BoundedQuotient, EveryQuotientBelow256) {
  for (uint32_t divisor = 1; divisor <= 64; ++divisor)
    for (uint32_t dividend = 0; dividend < 256 * divisor; ++dividend)
      ASSERT_EQ(BoundedQuotient<8>(dividend, divisor), dividend / divisor)
          << dividend << "/" << divisor;
  for (uint32_t divisor = 65; divisor <= 8192; ++divisor) {
    for (uint32_t q = 0; q < 256; ++q) {
      ASSERT_EQ(BoundedQuotient<8>(q * divisor, divisor), q) << divisor;
      ASSERT_EQ(BoundedQuotient<8>(q * divisor + divisor - 1, divisor), q) << divisor;
    }
  }
  for (uint32_t divisor : {(1u << 24) - 1, 1u << 20, 99991u}) {
    ASSERT_EQ(BoundedQuotient<8>(255 * divisor + divisor - 1, divisor), 255u);
    ASSERT_EQ(BoundedQuotient<8>(divisor - 1, divisor), 0u);
  }
}

// The contrast stretch divides in 16 bits: every dividend below 2^16 by every
// divisor below 2^8 whose quotient stays below 256.
TEST(BoundedQuotient, SixteenBitLanes) {
  for (uint32_t divisor = 1; divisor < 256; ++divisor)
    for (uint32_t dividend = 0; dividend < 256 * divisor && dividend < 65536; ++dividend)
      ASSERT_EQ(BoundedQuotient<8>(uint16_t(dividend), uint16_t(divisor)), dividend / divisor)
          << dividend << "/" << divisor;
}

// Signed 32-bit quotients of four and six bits, as the direction estimate
// takes them, near the top of the range where a shifted divisor is largest.
TEST(BoundedQuotient, SignedFewBits) {
  for (int32_t divisor : {1, 2, 3, 7, 158, 99991, (1 << 26) - 1}) {
    for (int32_t q = 0; q < 16; ++q) {
      for (int32_t rest : {0, divisor - 1}) {
        ASSERT_EQ(BoundedQuotient<4>(q * divisor + rest, divisor), q) << divisor;
        ASSERT_EQ(BoundedQuotient<6>(q * divisor + rest, divisor), q) << divisor;
      }
    }
  }
}

TEST(BoundedQuotient, ZeroDivisorGivesAllOnes) {
  EXPECT_EQ(BoundedQuotient<8>(0u, 0u), 255u);
  EXPECT_EQ(BoundedQuotient<4>(5, 0), 15);
  EXPECT_EQ(BoundedQuotient<8>(uint16_t{7}, uint16_t{0}), 255);
}

// On a vector every lane is divided by its own divisor.
TEST(BoundedQuotient, VectorLanes) {
  using Lanes = int32_t __attribute__((vector_size(16)));
  const int32_t dividends[4] = {254, 65279, 112210, 30};
  const int32_t divisors[4] = {1, 256, 440, 31};
  Lanes a, b;
  std::memcpy(&a, dividends, sizeof a);
  std::memcpy(&b, divisors, sizeof b);
  const Lanes q = BoundedQuotient<8>(a, b);
  for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(q[lane], dividends[lane] / divisors[lane]) << lane;
}

}  // namespace
}  // namespace zentrova
