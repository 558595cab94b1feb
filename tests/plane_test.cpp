// The window engine's image type: rows a stride apart between margins of
// zeros in workspace memory, moves that leave the source empty, and row
// access that stops the program outside the plane where rows are checked.
#include "image/plane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "stage_workspace.h"

namespace zentrova {
namespace {

TEST(Plane, RowsLieAStrideApartBetweenZeroMargins) {
  std::optional<Plane<uint16_t>> plane =
      Plane<uint16_t>::New(5, 3, 2, 1, zentrova_test::StageWorkspace());
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->width(), 5);
  EXPECT_EQ(plane->height(), 3);
  ASSERT_EQ(plane->stride(), 8u);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(plane->Row(y) - plane->Row(0), 8 * y);
    for (int x = -2; x < 6; ++x) EXPECT_EQ(plane->Row(y)[x], 0) << x << "," << y;
  }
  // A ring of its rows wraps round to row 0.
  EXPECT_EQ(plane->RingRow(4), plane->Row(1));
  uint16_t* const last = plane->Row(2);
  Plane<uint16_t> moved = std::move(*plane);
  EXPECT_EQ(moved.Row(2), last);
  EXPECT_EQ(plane->height(), 0);
}

TEST(Plane, NothingForNegativeSizesOrAFullWorkspace) {
  EXPECT_FALSE(Plane<uint8_t>::New(-1, 3, 0, 0, zentrova_test::StageWorkspace()));
  EXPECT_FALSE(Plane<uint8_t>::New(3, 3, -1, 0, zentrova_test::StageWorkspace()));
  std::optional<Workspace> small = Workspace::Reserve(256);
  ASSERT_TRUE(small);
  EXPECT_FALSE(Plane<uint32_t>::New(64, 2, 0, 0, *small));
  EXPECT_TRUE(small->exhausted());
}

#if defined(ZENTROVA_CHECKED_ROWS)
TEST(PlaneDeathTest, RowOutsideThePlaneStops) {
  std::optional<Plane<uint8_t>> plane =
      Plane<uint8_t>::New(4, 3, 1, 1, zentrova_test::StageWorkspace());
  ASSERT_TRUE(plane);
  EXPECT_DEATH((void)plane->Row(3), "");
  EXPECT_DEATH((void)plane->Row(-1), "");
}
#endif

}  // namespace
}  // namespace zentrova
