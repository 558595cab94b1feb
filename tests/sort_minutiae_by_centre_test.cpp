#include "extract/minutiae/sort_minutiae_by_centre.h"

#include <gtest/gtest.h>

#include <vector>

#include "template_fixture.h"

namespace zentrova {
namespace {

using zentrova_test::MakeTemplate;
using zentrova_test::MinutiaOrder;
using zentrova_test::PointSpec;

// Sorts template bytes through their value, as the extraction does.
template <class Bytes>
void Sort(Bytes& t) {
  FeatureTemplate value;
  DecodeTemplate(t.data(), value);
  SortMinutiaeByCentre(value);
  EncodeTemplate(value, t.data());
}

TEST(SortMinutiaeByCentre, OrdersOutwardsFromTheCores) {
  // Core at (140, 160); the delta without direction does not move the centre.
  auto t = MakeTemplate({{140, 160, 90}, {20, 20, -1}},
                        {{200, 160, 1}, {141, 161, 2}, {140, 100, 3}, {150, 150, 4}});
  const auto before = t;
  Sort(t);
  EXPECT_EQ(MinutiaOrder(t), (std::vector<int>{1, 3, 2, 0}));
  // Whole entries move; the header stays.
  for (int i = 0; i < 4; ++i) {
    const int from = MinutiaOrder(t)[i];
    for (int b = 0; b < kMinutiaSize; ++b)
      EXPECT_EQ(t[MinutiaOffset(i) + b], before[MinutiaOffset(from) + b]);
  }
  for (int b = 0; b < kMinutiaeOffset; ++b) EXPECT_EQ(t[b], before[b]);
}

TEST(SortMinutiaeByCentre, CentreIsTheMeanOfTwoCores) {
  // Cores at (100, 100) and (181, 101): centre (140, 100), truncated.
  auto t = MakeTemplate({{100, 100, 10}, {181, 101, 200}},
                        {{100, 100, 0}, {141, 100, 0}, {181, 101, 0}});
  Sort(t);
  EXPECT_EQ(MinutiaOrder(t), (std::vector<int>{1, 0, 2}));
}

// A core pointing at 0 degrees is a core: only a negative direction marks a
// point without one.
TEST(SortMinutiaeByCentre, ACorePointingAtZeroDegreesCounts) {
  auto t =
      MakeTemplate({{100, 100, 0}, {181, 101, 200}}, {{100, 100, 0}, {141, 100, 0}, {181, 101, 0}});
  Sort(t);
  EXPECT_EQ(MinutiaOrder(t), (std::vector<int>{1, 0, 2}));
}

TEST(SortMinutiaeByCentre, WithoutCoresUsesTheMinutiaCentroid) {
  // Centroid (100, 100); the delta at (10, 10) is ignored.
  auto t =
      MakeTemplate({{10, 10, -1}}, {{40, 100, 0}, {130, 100, 0}, {130, 100, 0}, {100, 101, 0}});
  Sort(t);
  EXPECT_EQ(MinutiaOrder(t), (std::vector<int>{3, 2, 1, 0}));
}

TEST(SortMinutiaeByCentre, EqualKeysCanSwapThroughAThird) {
  // Keys 9, 9, 1: the nearest one is exchanged with the first, which puts the
  // two equal keys in reverse order.
  auto t = MakeTemplate({{100, 100, 0}}, {{103, 100, 0}, {100, 97, 0}, {101, 100, 0}});
  Sort(t);
  EXPECT_EQ(MinutiaOrder(t), (std::vector<int>{2, 1, 0}));
}

TEST(SortMinutiaeByCentre, LeavesTrivialTemplatesAlone) {
  const std::vector<zentrova_test::TemplateBytes> cases = {
      MakeTemplate({}, {}), MakeTemplate({}, {{50, 60, 7}}),
      MakeTemplate({{1, 2, 3}}, {{50, 60, 7}})};
  for (const auto& original : cases) {
    auto t = original;
    Sort(t);
    EXPECT_EQ(t, original);
  }
}

}  // namespace
}  // namespace zentrova
