/*
 * Compares the table-based square roots with IntSqrt at every integer of the ranges they are
 * tested on.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "image/integer_math.h"
#include "match/common/match_sqrt.h"

namespace {

using namespace zentrova;

TEST(MatchSqrt, TablesGiveExactlyWhatIntSqrtGives) {
  for (int n = 0; n <= kSmallSqrtLimit; ++n) ASSERT_EQ(SmallSqrt(n), IntSqrt(n)) << n;
  for (int n = 1024; n <= 262143; ++n) ASSERT_EQ(CoarseSqrt(n), IntSqrt(n)) << n;
  for (int64_t n = -3; n <= 262150; ++n) ASSERT_EQ(TableIntSqrt(n), IntSqrt(n)) << n;
  // Far outside the table the result stays at 512, for INT32_MIN too.
  for (const int64_t n : {int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{1} << 40})
    EXPECT_EQ(TableIntSqrt(n), 512);
}

}  // namespace
