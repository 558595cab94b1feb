#include <gtest/gtest.h>

#include <array>

#include "match/match_templates.h"
#include "template/feature_template.h"

namespace zentrova {
namespace {

using Record = std::array<uint8_t, kTemplateSize>;

// A print of 24 minutiae spread over the image, one core with the direction
// given (-1: none), moved by (dx, dy).
Record Print(int coreDirection, int dx = 0, int dy = 0) {
  Record r{};
  WriteInt16(r.data(), kSingularCountOffset, 1);
  WriteInt16(r.data(), SingularPointOffset(0) + kPointX, 140 + dx);
  WriteInt16(r.data(), SingularPointOffset(0) + kPointY, 160 + dy);
  WriteInt16(r.data(), SingularPointOffset(0) + kPointDirection, coreDirection);
  WriteInt16(r.data(), kRidgeSpacingOffset, 9);
  const int n = 24;
  WriteInt16(r.data(), kMinutiaCountOffset, n);
  for (int i = 0; i < n; ++i) {
    uint8_t* m = r.data() + MinutiaOffset(i);
    WriteInt16(m, kMinutiaX, 40 + (i * 37) % 200 + dx);
    WriteInt16(m, kMinutiaY, 40 + (i * 53) % 240 + dy);
    m[kMinutiaKindByte] = static_cast<uint8_t>((i % 2) << 6 | (i * 7) % 64);
    m[kMinutiaDeviation] = static_cast<uint8_t>((i * 11) % 40);
    WriteInt16(m, kMinutiaDirection, (i * 97) % 360);
  }
  return r;
}

TEST(MatchTemplates, PreAlignmentNeedsADirectedSingularPoint) {
  MatchCorrespondence record;
  for (int coreDirection : {90, -1}) {
    const Record first = Print(coreDirection);
    const Record second = Print(coreDirection, 12, -8);
    int trySingular = 1;
    const int score =
        MatchTemplates(first.data(), second.data(), record, MatchMode::kVerify, trySingular, 60);
    EXPECT_EQ(trySingular, coreDirection < 0 ? 0 : 1) << coreDirection;
    EXPECT_GE(score, 60) << coreDirection;
  }
}

}  // namespace
}  // namespace zentrova
