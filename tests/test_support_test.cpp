/*
 * Loads print 101_1 of each data set and checks its size, 280 x 320.
 */
#include "test_support.h"

TEST(TestData, RealPrintsLoadAt280x320) {
  ZENTROVA_REQUIRE_DATA();
  for (const char* set : zentrova_test::kDataSets) {
    auto image = zentrova_test::LoadPrint(set, "101_1");
    ASSERT_TRUE(image) << set;
    EXPECT_EQ(image->width, 280);
    EXPECT_EQ(image->height, 320);
  }
}
