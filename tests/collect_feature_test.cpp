// Enrolment merge of three scrambled templates: refusal, the choice of the
// reference, the order of the fused minutiae, and the caller's buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "image/integer_math.h"
#include "match/compare/match_finger.h"
#include "match/merge/collect_feature.h"
#include "match_fixtures.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using namespace zentrova;
using zentrova_test::FixtureMinutia;
using zentrova_test::MakeRecord;
using zentrova_test::Record;
using zentrova_test::Scrambled;
using zentrova_test::SyntheticMinutiae;

using Minutiae = std::vector<FixtureMinutia>;

Minutiae Joined(std::initializer_list<Minutiae> parts) {
  Minutiae out;
  for (const Minutiae& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The same minutiae as the finger placed elsewhere: turned by `turn` degrees
// about (140, 160), then moved by (dx, dy).
Minutiae Placed(Minutiae m, int turn, int dx, int dy) {
  const int c = FixedTrig(turn, kCosine), s = FixedTrig(turn, kSine);
  for (FixtureMinutia& p : m) {
    const int x = p.x - 140, y = p.y - 160;
    p.x = 140 + (x * c + y * s) / 1024 + dx;
    p.y = 160 + (y * c - x * s) / 1024 + dy;
    p.direction = (p.direction + turn) % 360;
  }
  return m;
}

struct Merge {
  int result;
  Record merged;  // unscrambled when result is 1
};

// Runs the merge on scrambled copies of the three and checks that they come
// back unchanged.
Merge Collect(const Record& a, const Record& b, const Record& c, const Record& before = {}) {
  Record sa = Scrambled(a), sb = Scrambled(b), sc = Scrambled(c);
  const Record copies[] = {sa, sb, sc};
  Merge m{0, before};
  m.result = ::CollectFeature(sa.data(), sb.data(), sc.data(), m.merged.data());
  EXPECT_EQ(sa, copies[0]);
  EXPECT_EQ(sb, copies[1]);
  EXPECT_EQ(sc, copies[2]);
  if (m.result == 1) Encoder(m.merged.data(), kTemplateSize);
  return m;
}

int Count(const Record& r) {
  return ReadInt16(r.data(), kMinutiaCountOffset);
}

FixtureMinutia MinutiaAt(const Record& r, int k) {
  const uint8_t* m = r.data() + MinutiaOffset(k);
  return {ReadInt16(m, kMinutiaX), ReadInt16(m, kMinutiaY), ReadInt16(m, kMinutiaDirection),
          m[kMinutiaDeviation], m[kMinutiaKindByte]};
}

bool Near(const FixtureMinutia& a, const FixtureMinutia& b, int pixels, int degrees) {
  return std::abs(a.x - b.x) <= pixels && std::abs(a.y - b.y) <= pixels &&
         DegreeDifference(a.direction, b.direction) <= degrees;
}

bool Same(const FixtureMinutia& a, const FixtureMinutia& b) {
  return Near(a, b, 0, 0) && a.deviation == b.deviation && a.kind_byte == b.kind_byte;
}

TEST(CollectFeature, ConfirmedMinutiaeFirstThenSecondThirdPairsThenTheReferenceRest) {
  // All three share `common`; the second and third also share `pair`; only
  // the first holds `own`. The second and third are placed differently.
  const Minutiae common = SyntheticMinutiae(21, 20), pair = SyntheticMinutiae(22, 6),
                 own = SyntheticMinutiae(23, 3);
  const Record first = MakeRecord(Joined({common, own}), 2, 100, 20);
  const Record second = MakeRecord(Placed(Joined({common, pair}), 0, 8, -5), 2, 104, 23);
  const Record third = MakeRecord(Placed(Joined({common, pair}), 6, -4, 6), 3, 110, 27);
  Record before;
  before.fill(0xAB);
  const Merge m = Collect(first, second, third, before);
  ASSERT_EQ(m.result, 1);
  ASSERT_EQ(ValidateTemplate(m.merged.data()), 1);
  ASSERT_EQ(Count(m.merged), 29);
  for (int k = 0; k < 20; ++k) {
    EXPECT_TRUE(Near(MinutiaAt(m.merged, k), common[k], 3, 0)) << k;
    EXPECT_EQ(MinutiaAt(m.merged, k).kind_byte >> 6, common[k].kind_byte >> 6) << k;
  }
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(Near(MinutiaAt(m.merged, 20 + k), pair[k], 3, 3)) << k;
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Same(MinutiaAt(m.merged, 26 + k), own[k])) << k;

  EXPECT_EQ(ReadInt16(m.merged.data(), kPatternClassOffset), 2);
  EXPECT_EQ(ReadInt16(m.merged.data(), kRidgeDensityOffset), 104);
  EXPECT_EQ(ReadInt16(m.merged.data(), kRidgeSpacingOffset), 23);
  EXPECT_EQ(ReadInt16(m.merged.data(), kSingularCountOffset), 0);
  // Fields the merge does not define keep what the buffer held.
  EXPECT_EQ(m.merged[kReservedOffset], 0xAB);
  EXPECT_EQ(m.merged[MinutiaOffset(29)], 0xAB);
}

TEST(CollectFeature, TheImpressionMatchingBothOthersBecomesTheReference) {
  // Two of the impressions share nothing; the third one of the table holds
  // both their parts (placed differently) and minutiae of its own.
  const Minutiae a = SyntheticMinutiae(31, 15), b = SyntheticMinutiae(32, 15),
                 own = SyntheticMinutiae(33, 3);
  const Minutiae onlyA = Joined({a, SyntheticMinutiae(34, 4)});
  const Minutiae onlyB = Joined({b, SyntheticMinutiae(35, 4)});
  const Minutiae both = Placed(Joined({a, b, own}), 5, 6, -7);
  struct Case {
    const char* name;
    Minutiae first, second, third;
  };
  for (const Case& c : {Case{"third", onlyA, onlyB, both}, Case{"second", onlyA, both, onlyB}}) {
    SCOPED_TRACE(c.name);
    const Merge m = Collect(MakeRecord(c.first), MakeRecord(c.second), MakeRecord(c.third));
    ASSERT_EQ(m.result, 1);
    ASSERT_EQ(Count(m.merged), 33);
    // Reference minutiae in its own frame and order: a and b confirmed, then its own.
    for (int k = 0; k < 30; ++k) EXPECT_TRUE(Near(MinutiaAt(m.merged, k), both[k], 3, 0)) << k;
    for (int k = 30; k < 33; ++k) EXPECT_TRUE(Same(MinutiaAt(m.merged, k), both[k])) << k;
  }
}

TEST(CollectFeature, RefusedOrInvalidLeavesEveryBufferAlone) {
  const Record good = MakeRecord(SyntheticMinutiae(41, 25));
  Record invalid = good;
  WriteInt16(invalid.data(), kMinutiaCountOffset, 58);
  const Record other1 = MakeRecord(SyntheticMinutiae(42, 25));
  const Record other2 = MakeRecord(SyntheticMinutiae(43, 25));
  struct Case {
    const char* name;
    Record a, b, c;
  };
  Record before;
  before.fill(0x5C);
  for (const Case& c :
       {Case{"two pairs disagree", good, good, other1}, Case{"none agree", good, other1, other2},
        Case{"invalid first", invalid, good, good}, Case{"invalid third", good, good, invalid}}) {
    const Merge m = Collect(c.a, c.b, c.c, before);
    EXPECT_EQ(m.result, -1) << c.name;
    EXPECT_EQ(m.merged, before) << c.name;
  }
  Record s = Scrambled(good), out = before;
  EXPECT_EQ(::CollectFeature(nullptr, s.data(), s.data(), out.data()), -1);
  EXPECT_EQ(::CollectFeature(s.data(), nullptr, s.data(), out.data()), -1);
  EXPECT_EQ(::CollectFeature(s.data(), s.data(), nullptr, out.data()), -1);
  EXPECT_EQ(::CollectFeature(s.data(), s.data(), s.data(), nullptr), -1);
  EXPECT_EQ(out, before);
}

TEST(CollectFeature, OutputIsScrambledAndMayShareAnInputBuffer) {
  Record a = Scrambled(MakeRecord(SyntheticMinutiae(51, 30)));
  const Record original = a;
  Record merged = original;  // what the merge leaves alone is then as in `a`
  ASSERT_EQ(::CollectFeature(a.data(), a.data(), a.data(), merged.data()), 1);
  EXPECT_EQ(a, original);
  EXPECT_EQ(ValidateTemplate(merged.data()), 0);  // a count of 30 does not survive scrambling
  Record clear = merged;
  Encoder(clear.data(), kTemplateSize);
  EXPECT_EQ(Count(clear), 30);
  EXPECT_EQ(MatchFinger(merged.data(), original.data(), 4, nullptr), 1);

  // Merging into one of the inputs.
  ASSERT_EQ(::CollectFeature(a.data(), a.data(), a.data(), a.data()), 1);
  EXPECT_EQ(a, merged);
}

}  // namespace

namespace {

// Templates of impressions 1..8 of a finger of a real set; a failed
// extraction leaves its entry empty.
std::vector<std::optional<zentrova_test::Record>> Impressions(const char* set, int finger) {
  std::vector<std::optional<zentrova_test::Record>> out(8);
  for (int k = 0; k < 8; ++k) {
    auto image =
        zentrova_test::LoadPrint(set, std::to_string(finger) + "_" + std::to_string(k + 1));
    zentrova_test::Record feature{};
    if (image && zentrova::ExtractFeatures(image->pixels.data(), feature.data(), {}) == 1)
      out[k] = feature;
  }
  return out;
}

TEST(CollectFeatureReal, MergedTemplateMatchesLaterImpressionsAtLeastAsOftenAsOneImpression) {
  ZENTROVA_REQUIRE_DATA();
  int enrolled = 0, mergedAccepted = 0, singleAccepted = 0;
  for (const char* set : zentrova_test::kDataSets)
    for (int finger = 101; finger <= 104; ++finger) {
      const auto t = Impressions(set, finger);
      if (!t[0] || !t[1] || !t[2]) continue;
      zentrova_test::Record merged{};
      const int result = ::CollectFeature(t[0]->data(), t[1]->data(), t[2]->data(), merged.data());
      if (result != 1) continue;
      zentrova_test::Record clear = merged;
      Encoder(clear.data(), zentrova::kTemplateSize);
      EXPECT_EQ(zentrova::ValidateTemplate(clear.data()), 1) << set << " " << finger;
      EXPECT_GE(zentrova::ReadInt16(clear.data(), zentrova::kMinutiaCountOffset), 1);
      ++enrolled;
      for (int probe = 3; probe < 8; ++probe) {
        if (!t[probe]) continue;
        mergedAccepted += ::MatchFinger(t[probe]->data(), merged.data(), 2) == 1;
        for (int k = 0; k < 3; ++k)
          singleAccepted += ::MatchFinger(t[probe]->data(), t[k]->data(), 2) == 1;
      }
    }
  ASSERT_GE(enrolled, 4);
  // Accepted probes: the merged template against those of the three single
  // impressions, on average.
  EXPECT_GE(3 * mergedAccepted, singleAccepted);
}

}  // namespace
