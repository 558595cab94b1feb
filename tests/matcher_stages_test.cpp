#include <gtest/gtest.h>

#include "match/compare/match_finger.h"
#include "match/compare/match_templates.h"
#include "match_fixtures.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using zentrova_test::MakeRecord;
using zentrova_test::Record;
using zentrova_test::Scrambled;
using zentrova_test::SyntheticMinutiae;

// 30 print-like minutiae moved by (dx, dy), with one core at (cx, cy).
Record WithCore(int dx, int dy, int cx, int cy, int coreDirection) {
  auto minutiae = SyntheticMinutiae(11, 30);
  for (auto& m : minutiae) {
    m.x += dx;
    m.y += dy;
  }
  Record r = MakeRecord(minutiae);
  WriteInt16(r.data(), kSingularCountOffset, 1);
  WriteInt16(r.data(), SingularPointOffset(0) + kPointX, cx);
  WriteInt16(r.data(), SingularPointOffset(0) + kPointY, cy);
  WriteInt16(r.data(), SingularPointOffset(0) + kPointDirection, coreDirection);
  return r;
}

TEST(MatchTemplates, PreAlignmentNeedsADirectedSingularPoint) {
  MatchCorrespondence record;
  for (int coreDirection : {90, -1}) {
    const Record first = WithCore(0, 0, 140, 160, coreDirection);
    const Record second = WithCore(6, -4, 146, 156, coreDirection);
    int trySingular = 1;
    const int score =
        MatchTemplates(first.data(), second.data(), record, {MatchMode::kVerify, 60}, trySingular);
    EXPECT_EQ(trySingular, coreDirection < 0 ? 0 : 1) << coreDirection;
    EXPECT_GE(score, 60) << coreDirection;
  }
}

TEST(MatchFinger, SecondPassRunsWhenThePreAlignedPassFails) {
  // The second core lies far outside the print: aligning on it leaves no
  // overlap, so the first pass scores 0 and pre-alignment stays possible.
  const Record first = WithCore(0, 0, 140, 160, 90);
  const Record second = WithCore(6, -4, 4000, 4000, 90);
  MatchCorrespondence record;
  int trySingular = 1;
  EXPECT_EQ(
      MatchTemplates(first.data(), second.data(), record, {MatchMode::kVerify, 60}, trySingular),
      0);
  EXPECT_EQ(trySingular, 1);
  const Record a = Scrambled(first), b = Scrambled(second);
  EXPECT_EQ(MatchFinger(a.data(), b.data(), 2, nullptr), ZENTROVA_OK);
}

}  // namespace
}  // namespace zentrova
