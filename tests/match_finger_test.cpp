/*
 * Tests matching at two layers: MatchTemplates on unscrambled records, through Score or directly
 * where the correspondence is needed, and MatchFinger and MatchFingerScore on scrambled ones,
 * where validation, the class gate and the level threshold also decide the result. Templates grow
 * from seeds, so equal seeds give equal records and a pair can share a chosen number of minutiae.
 * The pair table cache keeps its state between calls, so the order of comparisons matters in the
 * cache tests. The last test works on real prints and is skipped when fewer than two templates
 * come out.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "match/compare/match_finger.h"
#include "match/compare/match_templates.h"
#include "match/pairs/pair_table_cache.h"
#include "match_fixtures.h"
#include "template/template_keystream.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using namespace zentrova;
using zentrova_test::FixtureMinutia;
using zentrova_test::MakeRecord;
using zentrova_test::Record;
using zentrova_test::Scrambled;
using zentrova_test::SyntheticMinutiae;
using zentrova_test::SyntheticRecord;

// Runs a single pass with trySingular at 0, so no alignment on singular points is tried, and drops
// the correspondence. The default threshold of 30 is that of level 0.
int Score(const Record& first, const Record& second, MatchMode mode = MatchMode::kVerify,
          int threshold = 30) {
  MatchCorrespondence record;
  int trySingular = 0;
  return MatchTemplates(first.data(), second.data(), record, {mode, threshold}, trySingular);
}

// The count carries on from earlier comparisons, so only the difference between two readings means
// anything.
int64_t Rebuilds() {
  return ThreadMatchCaches().second.rebuilds;
}

// A template sharing its first `shared` minutiae with SyntheticMinutiae(seed, 30).
Record PartlyShared(uint32_t seed, int shared) {
  auto m = SyntheticMinutiae(seed, 30);
  const auto other = SyntheticMinutiae(seed + 50, 30);
  // Replacing the tail in place keeps the shared minutiae at their indices: with shared = 20,
  // entries 0 to 19 agree with the plain template of that seed and 20 to 29 come from seed + 50.
  for (int k = shared; k < 30; ++k) m[k] = other[k];
  return MakeRecord(m);
}

TEST(MatchTemplates, TemplateMatchesItselfAndNotAnother) {
  for (const int count : {12, 30, 57}) {
    const Record a = SyntheticRecord(7, count);
    // The self comparison has to reach 100, the threshold of the strictest level, while the
    // unrelated pair must give 0 even at the default of 30, the most lenient one.
    EXPECT_GE(Score(a, a, MatchMode::kVerify, 100), 100) << count;
    EXPECT_EQ(Score(a, SyntheticRecord(8, count)), 0) << count;
  }
}

TEST(MatchTemplates, CacheRebuildsExactlyWhenTheSecondTemplateChanges) {
  const Record probe = SyntheticRecord(3, 30);
  // Puts the probe's table in the cache before the counter is read. Without this the first
  // comparison below could add a rebuild of its own and the count would not stay at `before`.
  Score(SyntheticRecord(90, 30), probe);
  const int64_t before = Rebuilds();
  const int fresh = Score(SyntheticRecord(4, 30), probe);
  Score(SyntheticRecord(5, 25), probe);
  Score(probe, probe);
  EXPECT_EQ(Rebuilds(), before);

  // Same count and x coordinates, other y or direction: a different table.
  auto moved = SyntheticMinutiae(3, 30);
  moved[4].y += 20;
  Score(probe, MakeRecord(moved));
  EXPECT_EQ(Rebuilds(), before + 1);
  auto turned = SyntheticMinutiae(3, 30);
  turned[4].direction = (turned[4].direction + 90) % 360;
  Score(probe, MakeRecord(turned));
  EXPECT_EQ(Rebuilds(), before + 2);

  // Results do not depend on what the cache held before.
  EXPECT_EQ(Score(SyntheticRecord(4, 30), probe), fresh);
  // The turned template had replaced the probe's table, so going back to the probe costs a third
  // rebuild. The score equals `fresh`, which was computed from a table already in the cache.
  EXPECT_EQ(Rebuilds(), before + 3);
}

TEST(MatchTemplates, SecondTemplateWithoutPairsScoresZeroAndLeavesTheCacheStale) {
  const Record a = SyntheticRecord(3, 30);
  const Record lonely = MakeRecord({{100, 100, 10}});
  // Three minutiae, but only about 18 to 27 units apart, and the test expects them to give no more
  // pairs than the lonely one does.
  const Record crowded = MakeRecord({{100, 100, 10}, {120, 110, 20}, {110, 125, 30}});
  for (const Record& second : {lonely, crowded}) {
    const int64_t before = Rebuilds();
    EXPECT_EQ(Score(a, second), 0);
    EXPECT_TRUE(ThreadMatchCaches().second.stale);
    EXPECT_EQ(Score(a, second), 0);
    EXPECT_EQ(Rebuilds(), before + 2);  // rebuilt again: nothing was cached
  }
}

TEST(MatchTemplates, EmptyOrNegativeCountsScoreZero) {
  Record none = SyntheticRecord(3, 0);
  Record negative = SyntheticRecord(3, 20);
  // The counts are overwritten in the finished record because a list of minutiae cannot have a
  // negative length. Each record is then tried on both sides, since either argument may take
  // either role.
  WriteInt16(negative.data(), kMinutiaCountOffset, -3);
  WriteInt16(negative.data(), kSingularCountOffset, -1);
  const Record a = SyntheticRecord(3, 20);
  for (const Record* r : {&none, &negative}) {
    EXPECT_EQ(Score(a, *r), 0);
    EXPECT_EQ(Score(*r, a), 0);
  }
}

TEST(MatchTemplates, FewerMinutiaeFirstIsMatchedWithRolesSwapped) {
  auto m = SyntheticMinutiae(1, 30);
  const Record all = MakeRecord(m);
  m.resize(22);
  const Record part = MakeRecord(m);
  EXPECT_GE(Score(part, all, MatchMode::kVerify, 100), 100);
  EXPECT_GE(Score(all, part, MatchMode::kVerify, 100), 100);
  MatchCorrespondence record;
  int trySingular = 0;
  ASSERT_GE(
      MatchTemplates(part.data(), all.data(), record, {MatchMode::kCorrespond, 0}, trySingular),
      30);
  // `part` holds the first 22 minutiae of `all`, so its indices end at 21. An index of 22 or more
  // here would mean the swapped roles had leaked into the caller's record.
  for (int k = 0; k < record.count; ++k) EXPECT_LT(record.first_index[k], 22);  // never swapped
}

TEST(MatchTemplates, CorrespondenceModeListsEachMinutiaOnce) {
  const Record a = PartlyShared(1, 20);
  const Record b = MakeRecord(SyntheticMinutiae(1, 30));
  MatchCorrespondence record;
  // A leftover value that the call must overwrite, not add to.
  record.count = -7;
  int trySingular = 0;
  // The threshold argument is ignored in this mode.
  const int score =
      MatchTemplates(a.data(), b.data(), record, {MatchMode::kCorrespond, 100000}, trySingular);
  ASSERT_GE(score, 30);
  ASSERT_GE(record.count, 15);
  ASSERT_LE(record.count, kMaxMinutiae);
  std::vector<bool> firstSeen(kMaxMinutiae), secondSeen(kMaxMinutiae);
  int same = 0;
  for (int k = 0; k < record.count; ++k) {
    EXPECT_FALSE(firstSeen[record.first_index[k]]);
    EXPECT_FALSE(secondSeen[record.second_index[k]]);
    firstSeen[record.first_index[k]] = secondSeen[record.second_index[k]] = true;
    same += record.first_index[k] == record.second_index[k];
  }
  EXPECT_GE(same, 15);  // the shared minutiae carry the same numbers in both
  // The shared minutiae lie at the same place in both templates, so the alignment found should be
  // close to no turn and no shift.
  EXPECT_LE(record.rotation, 2);
  EXPECT_LE(std::abs(record.shift_x) + std::abs(record.shift_y), 2);
}

TEST(MatchTemplates, FindsTheTurnAndShiftBetweenCopies) {
  // The second is the first turned a quarter turn about (150, 160) and moved.
  const auto m = SyntheticMinutiae(11, 35);
  std::vector<FixtureMinutia> turned = m;
  for (FixtureMinutia& p : turned) {
    // Both offsets are taken before p.x is overwritten, as the new y still needs the old x. For
    // example (170, 160) has offsets 20 and 0 and lands on (162, 131), while a direction of 300
    // becomes 30.
    const int dx = p.x - 150, dy = p.y - 160;
    p.x = 150 + dy + 12;
    p.y = 160 - dx - 9;
    p.direction = (p.direction + 90) % 360;
  }
  const Record a = MakeRecord(m), b = MakeRecord(turned);
  EXPECT_GE(Score(a, b, MatchMode::kVerify, 100), 100);
  MatchCorrespondence record;
  int trySingular = 0;
  ASSERT_GE(MatchTemplates(a.data(), b.data(), record, {MatchMode::kCorrespond, 0}, trySingular),
            30);
  EXPECT_NEAR(record.rotation, 90, 2);
  EXPECT_GE(record.count, 30);
}

// Levels outside 0 to 4 fall back to 60, the threshold of level 2, down to INT_MIN. In the class
// table, class 0 goes with every class, class 1 only with 0 and itself, and classes 3 and 4 not
// with each other; the table is symmetric, so argument order does not matter.
TEST(MatchFinger, LevelThresholdsAndClassGate) {
  const int thresholds[][2] = {{0, 30}, {1, 45}, {2, 60},  {3, 80},      {4, 100},
                               {5, 60}, {7, 60}, {-1, 60}, {INT_MIN, 60}};
  for (const auto& t : thresholds) EXPECT_EQ(LevelThreshold(t[0]), t[1]) << t[0];
  // Rows: first class, columns: second class.
  const bool compatible[5][5] = {
      {1, 1, 1, 1, 1}, {1, 1, 0, 0, 0}, {1, 0, 1, 1, 1}, {1, 0, 1, 1, 0}, {1, 0, 1, 0, 1}};
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) EXPECT_EQ(ClassesCompatible(a, b), compatible[a][b]) << a << b;
}

TEST(MatchFinger, ResultsFollowTheLevelThreshold) {
  // A pair scoring between the thresholds of levels 2 (60) and 3 (80); levels
  // out of range are taken as level 2.
  const Record a = Scrambled(MakeRecord(SyntheticMinutiae(3, 30)));
  const Record b = Scrambled(PartlyShared(3, 8));
  int32_t score = -1;
  MatchFingerScore(a.data(), b.data(), 2, &score);
  // The cases below rest on this range: a score from 60 to 79 passes levels 0 to 2 and fails 3 and
  // 4. If a matcher change moves the score out of it, choose another shared count.
  ASSERT_GE(score, 60);
  ASSERT_LT(score, 80);
  const int levels[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, -101}, {4, -101}, {7, 1}, {-1, 1}};
  for (const auto& [level, result] : levels)
    EXPECT_EQ(MatchFinger(a.data(), b.data(), level), result) << level;
}

TEST(MatchFinger, EveryLevelAcceptsATemplateAgainstItself) {
  const Record a = Scrambled(SyntheticRecord(21, 40, 2));
  for (int level = 0; level <= 4; ++level) EXPECT_EQ(MatchFinger(a.data(), a.data(), level), 1);
}

TEST(MatchFinger, ReturnsCodesInValidationOrderAndLeavesBuffersAsTheyCame) {
  Record invalid = SyntheticRecord(2, 20);
  // Synthetic kind bytes stay below 0x80, so this bit alone makes the record invalid. It is set
  // before scrambling because the offsets refer to the clear layout.
  invalid[MinutiaOffset(3) + kMinutiaKindByte] = 0x80;
  const Record bad = Scrambled(invalid);
  const Record good = Scrambled(SyntheticRecord(2, 20, 1));
  const Record other = Scrambled(SyntheticRecord(9, 20, 1));
  const Record loop = Scrambled(SyntheticRecord(2, 20, 4));
  const Record arch = Scrambled(SyntheticRecord(2, 20, 3));
  const Record tented = Scrambled(SyntheticRecord(2, 20, 2));
  struct Case {
    const Record& first;
    const Record& second;
    int result;
    int scoreSign;  // of the reported score: 0 when no comparison ran
  };
  // The records of seed 2 differ only in pattern class, so the 0 for arch against loop comes from
  // the class gate and not from the minutiae. An invalid record gives -1 on either side.
  const Case cases[] = {
      {bad, bad, -1, 0},      {bad, good, -1, 0},   {good, bad, -1, 0},
      {arch, loop, 0, 0},     {good, tented, 0, 0}, {good, good, 1, 1},
      {good, other, -101, 0}, {tented, arch, 1, 1}, {loop, tented, 1, 1},
  };
  for (const Case& c : cases) {
    const Record firstBefore = c.first, secondBefore = c.second;
    // Starts negative so that the check for at least 0 shows the score is written even when the
    // result is an error or a class mismatch.
    int32_t score = -5;
    EXPECT_EQ(MatchFingerScore(c.first.data(), c.second.data(), 2, &score), c.result);
    EXPECT_EQ(score > 0, c.scoreSign > 0);
    EXPECT_GE(score, 0);
    EXPECT_EQ(c.first, firstBefore);
    EXPECT_EQ(c.second, secondBefore);
  }
  EXPECT_EQ(MatchFinger(nullptr, good.data(), 2), -1);
  EXPECT_EQ(MatchFinger(good.data(), nullptr, 2), -1);
}

}  // namespace

namespace {

// Templates of the first impressions of fingers 101..110 of a real set, or
// none while extraction yields no template for them.
std::vector<zentrova_test::Record> RealFirstImpressions() {
  std::vector<zentrova_test::Record> out;
  for (int finger = 101; finger <= 110; ++finger) {
    auto image = zentrova_test::LoadPrint("FVC2002_DB1_B", std::to_string(finger) + "_1");
    if (!image) continue;
    zentrova_test::Record feature{};
    if (zentrova::ExtractFeatures(image->pixels.data(), feature.data(), {}) == 1)
      out.push_back(feature);
  }
  return out;
}

// Records are unscrambled with the keystream laid out over a whole record:
// the same bytes as the keystream itself gives, on random records.
TEST(MatchFinger, UnscrambleEqualsTheKeystream) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    uint8_t scrambled[kTemplateSize], plain[kTemplateSize];
    for (uint8_t& b : scrambled) b = static_cast<uint8_t>(random());
    // Gives the reference bytes. The valid flag set by Unscramble must also agree with validating
    // these bytes separately.
    ApplyKeystream(scrambled, plain, kTemplateSize);
    ClearRecord clear;
    Unscramble(scrambled, clear);
    ASSERT_EQ(std::vector<uint8_t>(clear.bytes, clear.bytes + kTemplateSize),
              std::vector<uint8_t>(plain, plain + kTemplateSize));
    EXPECT_EQ(clear.valid, ValidateTemplate(plain) == 1);
  }
}

TEST(MatchFingerReal, TemplateMatchesItselfAndOtherFingersMostlyNot) {
  ZENTROVA_REQUIRE_DATA();
  const auto templates = RealFirstImpressions();
  if (templates.size() < 2) GTEST_SKIP() << "extraction yields no templates yet";
  for (const auto& t : templates)
    for (int level = 0; level <= 4; ++level)
      EXPECT_EQ(zentrova::MatchFinger(t.data(), t.data(), level, nullptr), 1);
  int accepted = 0, pairs = 0;
  for (size_t i = 0; i < templates.size(); ++i)
    for (size_t j = i + 1; j < templates.size(); ++j, ++pairs)
      accepted += zentrova::MatchFinger(templates[i].data(), templates[j].data(), 2, nullptr) == 1;
  // At most a tenth of the pairs may be accepted: ten templates make 45 unordered pairs, so 4
  // acceptances pass and 5 fail.
  EXPECT_LE(accepted * 10, pairs);
}

}  // namespace
