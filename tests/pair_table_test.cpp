/*
 * Checks how pairs of minutiae are listed, cached, sorted by angle and handed to the two sides of
 * a match, partly on small hand-worked fixtures and partly against slower, plain models of the
 * same result. Fixtures become decoded templates, BinaryDirections supplies their directions in
 * 256 steps to the circle, and BuildPairTable fills a PairTable that later tests sort, copy or
 * pass to PrepareTableRoles. A table is valid only up to its count, so comparisons stop there. The
 * cache tests call RefreshFirstTableCache twice per template before copying, because the first
 * call only reports false. Random inputs use fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "image/arc_tangent.h"
#include "image/integer_math.h"
#include "match/compare/comparison_records.h"
#include "match/pairs/build_pair_table.h"
#include "match/pairs/pair_line_directions.h"
#include "match/pairs/pair_table_cache.h"
#include "match/pairs/prepare_table_roles.h"
#include "match/pairs/sort_pairs_by_angle.h"
#include "match_fixtures.h"

namespace {

using namespace zentrova;
using zentrova_test::Decoded;
using zentrova_test::FixtureMinutia;
using zentrova_test::MakeRecord;

// The template holds degrees while the table builder takes binary directions, where 90 degrees is
// 64 and 270 is 192. Slots past minutia_count stay zero.
std::array<int32_t, kMaxMinutiae> BinaryDirections(const MatchTemplate& t) {
  std::array<int32_t, kMaxMinutiae> d{};
  for (int k = 0; k < t.minutia_count; ++k) d[k] = ToBinary(Degrees{t.minutiae[k].direction}).value;
  return d;
}

// Returns what BuildPairTable returns, which the tests below pin down as one more than the longest
// listed length, or 0 when no pair is listed. The defaults let lengths up to 234 in and leave room
// for 249 pairs.
int Build(const std::vector<FixtureMinutia>& minutiae, PairTable& table, int bound = 235,
          int capacity = 500) {
  const MatchTemplate t = Decoded(MakeRecord(minutiae));
  return BuildPairTable(t, BinaryDirections(t), bound, capacity, table);
}

TEST(BuildPairTable, PairsStartAtSquaredLength1225) {
  PairTable table;
  EXPECT_EQ(Build({{100, 100, 0}, {130, 118, 0}}, table), 0);  // 30^2 + 18^2 = 1224
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(Build({{100, 100, 0}, {135, 100, 0}}, table), 36);  // 35^2 = 1225
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(table.entries[0].length, 35);
}

// Both angles are the line direction minus a minutia's own direction, modulo 256. Minutia 0 points
// at 90 degrees, binary 64, so entry a has 192 - 64 = 128 for it and 192 - 0 = 192 for minutia 1.
// Entry b turns the line by 128 and exchanges the two angles.
TEST(BuildPairTable, EntriesDescribeBothDirectionsOfAPair) {
  // Minutia 1 lies straight above minutia 0: the line from 1 to 0 points
  // down (270 degrees, binary 192).
  PairTable table;
  Build({{100, 150, 90}, {100, 100, 0}}, table);
  ASSERT_EQ(table.count, 2);
  const MinutiaPair& a = table.entries[0];
  const MinutiaPair& b = table.entries[1];
  EXPECT_EQ(a.first, 0);
  EXPECT_EQ(a.second, 1);
  EXPECT_EQ(a.line_direction, 192);
  EXPECT_EQ(a.first_angle, 192 - 64);
  EXPECT_EQ(a.second_angle, 192);
  EXPECT_EQ(a.length, 50);
  EXPECT_EQ(b.first, 1);
  EXPECT_EQ(b.second, 0);
  EXPECT_EQ(b.line_direction, 64);
  EXPECT_EQ(b.first_angle, 64);  // (192 - 128)
  EXPECT_EQ(b.second_angle, 0);  // (128 - 128)
  EXPECT_EQ(b.length, 50);
}

TEST(BuildPairTable, KeepsTwentyPairsPerLengthInEnumerationOrder) {
  // 25 separate pairs of length 40, far enough apart to form no other pair.
  std::vector<FixtureMinutia> minutiae;
  // Neighbouring pairs are at least 960 apart, well beyond the longest listed length, so length 40
  // is the only one present. Twenty of the 25 pairs are kept, each with two entries, which gives
  // 40.
  for (int k = 0; k < 25; ++k) {
    minutiae.push_back({k * 1000, 0, 0});
    minutiae.push_back({k * 1000 + 40, 0, 0});
  }
  PairTable table;
  EXPECT_EQ(Build(minutiae, table), 41);
  ASSERT_EQ(table.count, 40);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(table.entries[2 * k].first, 2 * k);
    EXPECT_EQ(table.entries[2 * k].second, 2 * k + 1);
  }
}

// The lengths in enumeration order are 100, 50 and 60. Capacity 6 admits two pairs, so the pair of
// length 100 is dropped although it was enumerated first: ordering by length comes before the cut.
TEST(BuildPairTable, OrdersByLengthAndStopsTwoShortOfCapacity) {
  PairTable table;
  Build({{0, 0, 0}, {100, 0, 0}, {0, 3000, 0}, {50, 3000, 0}, {0, 6000, 0}, {60, 6000, 0}}, table,
        235, 6);
  ASSERT_EQ(table.count, 4);  // the third pair would pass capacity - 2
  EXPECT_EQ(table.entries[0].length, 50);
  EXPECT_EQ(table.entries[2].length, 60);
}

TEST(BuildPairTable, FirstTableBoundFollowsTheSecondTablesLongestPair) {
  struct Case {
    int longest, secondBound, firstBound;
  };
  // Each row is one chain: a second template whose only pair is 221 long returns 222, and that
  // value yields a first-table bound of 235. The bound is exclusive, so a returned length plus one
  // can serve directly as a bound.
  for (const Case c : {Case{229, 230, 230}, Case{200, 201, 214}, Case{221, 222, 235}}) {
    PairTable table;
    EXPECT_EQ(Build({{0, 0, 0}, {c.longest, 0, 0}}, table), c.secondBound);
    EXPECT_EQ(FirstTableLengthBound(c.secondBound), c.firstBound) << c.longest;
    // A first-template pair exactly at the bound is left out, one shorter is listed.
    EXPECT_EQ(Build({{0, 0, 0}, {c.firstBound, 0, 0}}, table, c.firstBound, 1000), 0);
    EXPECT_EQ(Build({{0, 0, 0}, {c.firstBound - 1, 0, 0}}, table, c.firstBound, 1000),
              c.firstBound);
  }
}

// The pairs of a table as enumerated plainly: every pair's root, listed
// from 35 up to below the bound and 235, twenty a length in enumeration
// order, then shortest first as long as twice their number stays below
// capacity - 2.
std::vector<std::array<int, 3>> PlainListedPairs(const MatchTemplate& t, int bound, int capacity) {
  // One bucket per whole length from 0 to 234. Pairs enter in order of i and then j, so reading
  // the buckets in turn gives shortest first with enumeration order kept among equal lengths.
  std::vector<std::array<int, 3>> perLength[235];
  for (int i = 0; i < t.minutia_count; ++i)
    for (int j = i + 1; j < t.minutia_count; ++j) {
      const int64_t dx = t.minutiae[i].x - t.minutiae[j].x;
      const int64_t dy = t.minutiae[i].y - t.minutiae[j].y;
      // The differences are 64 bits wide, so the squares and their sum cannot overflow for
      // template coordinates.
      const int64_t q = dx * dx + dy * dy;
      const int d = IntSqrt(q);
      // The limits are compared as squares, before any rounding by the root. A negative bound
      // therefore acts through its square: -100 lists the same pairs as 100. The test of d must
      // stay ahead of the bucket access, since longer pairs have no bucket.
      if (q >= 35 * 35 && q < int64_t{bound} * bound && d <= 234 && perLength[d].size() < 20)
        perLength[d].push_back({i, j, d});
    }
  std::vector<std::array<int, 3>> listed;
  // The limit counts pairs, not entries: capacity 500 gives 499 / 2 = 249 pairs, 1000 gives 499,
  // and 6 gives 2.
  for (const auto& pairs : perLength)
    for (const auto& p : pairs)
      if (int(listed.size()) < (capacity - 1) / 2) listed.push_back(p);
  return listed;
}

// Crowded and spread templates (lengths at every root boundary, buckets
// that fill) at bounds below, inside and above the listed lengths.
TEST(BuildPairTable, EqualsThePlainEnumeration) {
  std::vector<FixtureMinutia> line;  // axis-aligned: exact squares
  for (int k = 0; k < 57; ++k) line.push_back({10 + 4 * k, 150 + (k % 3), k * 7 % 360});
  std::vector<std::vector<FixtureMinutia>> templates = {line};
  // The sizes run from 13 minutiae at seed 1 in steps of four up to 57 at seed 12.
  for (uint32_t seed = 1; seed <= 12; ++seed)
    templates.push_back(zentrova_test::SyntheticMinutiae(seed, std::min(57, 9 + int(seed * 4))));
  for (const auto& minutiae : templates) {
    const MatchTemplate t = Decoded(MakeRecord(minutiae));
    for (int bound : {-300, -100, 0, 35, 36, 100, 234, 235, 236, 400})
      for (int capacity : {500, 1000}) {
        PairTable table;
        // With one entry per pair the table's count equals the number of pairs. The capacity still
        // cuts as if both entries were stored, so 500 stops at 249 entries here.
        BuildPairTable(t, BinaryDirections(t), bound, capacity, table, PairEntries::kFirstOfEach);
        const auto plain = PlainListedPairs(t, bound, capacity);
        ASSERT_EQ(table.count, int(plain.size())) << minutiae.size() << " " << bound;
        for (int k = 0; k < table.count; ++k) {
          const MinutiaPair& e = table.entries[k];
          ASSERT_EQ((std::array<int, 3>{e.first, e.second, e.length}), plain[k])
              << minutiae.size() << " minutiae, bound " << bound << ", entry " << k;
        }
      }
  }
}

// Compares the counts and then all six fields of the entries in use. Whatever lies past count is
// ignored, so tables filled in different ways can still be equal.
bool SameEntries(const PairTable& a, const PairTable& b) {
  if (a.count != b.count) return false;
  for (int k = 0; k < a.count; ++k) {
    const MinutiaPair &p = a.entries[k], &q = b.entries[k];
    if (p.first != q.first || p.second != q.second || p.first_angle != q.first_angle ||
        p.second_angle != q.second_angle || p.line_direction != q.line_direction ||
        p.length != q.length)
      return false;
  }
  return true;
}

// The cached full table stands for a table built at any bound, with either
// kind of entries, also where the capacity cuts the table (57 minutiae close
// together list far more than 500 pairs) and where lengths are missing.
TEST(FirstTableCache, GivesTheTableOfEveryBound) {
  std::vector<FixtureMinutia> crowded;
  for (int k = 0; k < 57; ++k)
    crowded.push_back({20 + (k % 8) * 30, 20 + (k / 8) * 40, k * 37 % 360});
  // Only the pair of length 160 can be listed; the others are 240 and 288 long. Bounds up to 160
  // must therefore give an empty table, and larger ones the same single pair.
  const std::vector<FixtureMinutia> sparse = {{40, 40, 10}, {200, 40, 20}, {40, 280, 30}};
  for (const auto& minutiae : {crowded, sparse, zentrova_test::SyntheticMinutiae(5, 30),
                               zentrova_test::SyntheticMinutiae(6, 57)}) {
    const MatchTemplate t = Decoded(MakeRecord(minutiae));
    FirstTableCache cache;
    // The first sight of a template returns false and leaves nothing to copy from; the second
    // sight returns true with the table ready. Copying before that would not test the cache.
    EXPECT_FALSE(RefreshFirstTableCache(cache, t));
    ASSERT_TRUE(RefreshFirstTableCache(cache, t));
    // Bound 236 lies past the longest listable length and must give the same table as 235.
    for (int bound = 0; bound <= 236; ++bound)
      for (PairEntries entries : {PairEntries::kBoth, PairEntries::kFirstOfEach}) {
        PairTable built, copied;
        BuildPairTable(t, BinaryDirections(t), bound, kFirstTableCapacity, built, entries);
        CopyFirstTable(cache, bound, entries, copied);
        ASSERT_TRUE(SameEntries(built, copied)) << minutiae.size() << " minutiae, bound " << bound;
      }
  }
}

// The sorted lists stand for the sort of any first part of the table, also
// where an angle holds more entries than the sort keeps (minutiae on a line
// with one direction give two angles only).
TEST(FirstTableCache, SortedListsGiveTheSortOfEveryFirstPart) {
  std::vector<FixtureMinutia> line;
  for (int k = 0; k < 57; ++k) line.push_back({10 + 5 * k, 150, 30});
  const std::vector<FixtureMinutia> templates[] = {line, zentrova_test::SyntheticMinutiae(5, 30),
                                                   zentrova_test::SyntheticMinutiae(6, 57)};
  for (const auto& minutiae : templates) {
    const MatchTemplate t = Decoded(MakeRecord(minutiae));
    FirstTableCache cache;
    // Primes the cache; its result is checked in the rebuild test, and the next call is the one
    // that makes the lists available.
    RefreshFirstTableCache(cache, t);
    ASSERT_TRUE(RefreshFirstTableCache(cache, t));
    for (PairEntries entries : {PairEntries::kBoth, PairEntries::kFirstOfEach}) {
      PairTable all;
      CopyFirstTable(cache, 236, entries, all);
      // Compares addresses to recognise the line fixture, which works because the loop variable is
      // a reference into the array. The assertion keeps the fixture honest: without dropped
      // entries the overflow case would go untested.
      if (&minutiae == &templates[0]) {
        PairTable sortedAll;
        SortPairsByAngle(all, sortedAll);
        ASSERT_LT(sortedAll.count, all.count) << "fixture: the sort should drop entries";
      }
      // A shorter first part can keep entries of an angle that fall out of no bucket yet, so each
      // count is sorted afresh. Count 0 must give an empty table.
      for (int count = 0; count <= all.count; ++count) {
        PairTable sorted, copied;
        SortPairsByAngle(all.entries.data(), count, 1, sorted);
        CopySortedFirstTable(cache, count, entries, copied);
        ASSERT_TRUE(SameEntries(sorted, copied)) << minutiae.size() << " minutiae, " << count;
      }
    }
  }
}

TEST(FirstTableCache, RebuildsExactlyWhenTheTemplateChanges) {
  auto minutiae = zentrova_test::SyntheticMinutiae(5, 30);
  FirstTableCache cache;
  EXPECT_FALSE(RefreshFirstTableCache(cache, Decoded(MakeRecord(minutiae))));
  EXPECT_EQ(cache.rebuilds, 0);
  // Three uses of an unchanged template cost one rebuild: the first of them builds, the other two
  // reuse it.
  for (int use = 0; use < 3; ++use)
    EXPECT_TRUE(RefreshFirstTableCache(cache, Decoded(MakeRecord(minutiae))));
  EXPECT_EQ(cache.rebuilds, 1);
  // The changes add up from round to round. Removing the last minutia comes last because the first
  // change needs index 29. Each round adds one rebuild, on the second call, so the count goes from
  // 2 to 5.
  for (int change = 0; change < 4; ++change) {
    if (change == 0) minutiae[29].x += 1;
    if (change == 1) minutiae[0].y -= 1;
    if (change == 2) minutiae[7].direction = (minutiae[7].direction + 1) % 360;
    if (change == 3) minutiae.pop_back();
    const MatchTemplate t = Decoded(MakeRecord(minutiae));
    EXPECT_FALSE(RefreshFirstTableCache(cache, t)) << change;
    EXPECT_TRUE(RefreshFirstTableCache(cache, t));
    EXPECT_EQ(cache.rebuilds, 2 + change);
    PairTable built;
    BuildPairTable(t, BinaryDirections(t), 235, kFirstTableCapacity, built);
    EXPECT_TRUE(SameEntries(built, cache.table)) << change;
  }
}

TEST(SortPairsByAngle, SortsStablyAndKeepsFiftyPerAngle) {
  PairTable table;
  table.count = 0;
  // The length serves as a tag that tells entries of equal angle apart after the sort.
  auto add = [&](int angle, int length) {
    table.entries[table.count++] = {0, 1, int16_t(angle), 0, 0, int16_t(length)};
  };
  add(200, 1);
  for (int k = 0; k < 60; ++k) add(7, 100 + k);
  add(3, 2);
  add(200, 3);
  SortPairsByAngle(table);
  // One entry at angle 3, fifty of the sixty at angle 7 and two at angle 200 make 53. The dropped
  // ones are the last added, tagged 150 to 159, and the tags 1 and 3 at angle 200 keep their
  // order.
  ASSERT_EQ(table.count, 53);
  EXPECT_EQ(table.entries[0].first_angle, 3);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(table.entries[1 + k].length, 100 + k);
  EXPECT_EQ(table.entries[51].length, 1);
  EXPECT_EQ(table.entries[52].length, 3);
}

// Eight line directions at a time equal BinaryPointDirection one at a time:
// every difference a pair table can hold (both at most 234), and groups with
// larger differences up to the ends of 16 bits, at every count.
TEST(PairLineDirections, EqualTheOneAtATimeForm) {
  std::vector<int16_t> dx, dy;
  for (int y = -234; y <= 234; ++y)
    for (int x = -234; x <= 234; ++x) {
      dx.push_back(int16_t(x));
      dy.push_back(int16_t(y));
    }
  std::mt19937 random(3);
  for (int k = 0; k < 20000; ++k) {
    // Subtracting half the range centres the values: 400 gives -200 to 199, and 65536 gives -32768
    // to 32767, which still fits 16 bits.
    const int range = std::array{400, 1000, 65536}[k % 3];
    dx.push_back(int16_t(int(random() % uint32_t(range)) - range / 2));
    dy.push_back(int16_t(int(random() % uint32_t(range)) - range / 2));
  }
  for (int16_t v : {int16_t(-32768), int16_t(32767), int16_t(399), int16_t(-399), int16_t(400)}) {
    dx.push_back(v);
    // The negation is done in int, so -32768 becomes 32768 and then 10922 without overflow.
    dy.push_back(int16_t(-v / 3));
  }
  // Counts that are no multiple of eight exercise the remainder: 7 is less than one group, 9 is
  // one group and a single value, and the full list of 239966 leaves six over.
  for (int count : {int(dx.size()), 7, 9}) {
    std::vector<int16_t> out(dx.size());
    PairLineDirections(dx.data(), dy.data(), count, out.data());
    for (int k = 0; k < count; ++k)
      ASSERT_EQ(out[k], BinaryPointDirection(dx[k], dy[k])) << dx[k] << "," << dy[k];
  }
}

// The sort against 256 buckets of 50 filled in table order, on random
// tables: spread over the circle (nothing dropped) and crowded into a few
// angles (buckets overflow), every stride and with the places of origin.
TEST(SortPairsByAngle, EqualsBucketsOfFiftyOnRandomTables) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const int count = 1 + int(random() % 500), stride = 1 + round % 2;
    const int angles = round % 3 == 0 ? 4 : 256;
    std::vector<MinutiaPair> from(size_t(count) * stride);
    // The length holds the position in the source array, so a sorted entry shows where it came
    // from.
    for (size_t k = 0; k < from.size(); ++k)
      from[k] = {int16_t(k % 57), 0, int16_t(random() % angles), 0, 0, int16_t(k)};
    std::vector<std::vector<int>> buckets(256);
    // k counts strided steps, not array positions. With stride 2, k = 3 reads from[6], so the
    // sorted entry has length 6 while its origin is 3.
    for (int k = 0; k < count; ++k) {
      auto& bucket = buckets[from[size_t(k) * stride].first_angle];
      if (bucket.size() < 50) bucket.push_back(k);
    }
    PairTable sorted;
    std::vector<int16_t> origin(kPairTableCapacity);
    SortPairsByAngle(from.data(), count, stride, sorted, origin.data());
    int place = 0;
    for (const auto& bucket : buckets)
      for (int k : bucket) {
        // Stops before an entry past the sorted count is read. The equality after the loops covers
        // the other direction, a sort that returns too many.
        ASSERT_LT(place, sorted.count);
        EXPECT_EQ(sorted.entries[place].length, from[size_t(k) * stride].length) << round;
        EXPECT_EQ(origin[place], k) << round;
        ++place;
      }
    EXPECT_EQ(sorted.count, place) << round;
  }
}

// The matcher's preparation of a verification where the first template has
// fewer minutiae than the second.
TEST(PrepareTableRoles, SwapKeepsCoordinatesAndGivesEachRoleItsDirections) {
  const std::vector<FixtureMinutia> few = {{50, 60, 10}, {120, 70, 200}};
  const std::vector<FixtureMinutia> many = {{40, 40, 300}, {90, 150, 45}, {200, 100, 359}};
  MatchTemplate first = Decoded(MakeRecord(few));
  MatchTemplate second = Decoded(MakeRecord(many));
  std::array<int32_t, kMaxMinutiae> secondDirections = BinaryDirections(second);
  PairTable firstTable, secondTable;
  BuildPairTable(second, secondDirections, 235, 500, secondTable);
  // The second template takes over the first one's degrees, and this must happen before the next
  // loop turns those into binary. Afterwards the second template's own first two directions
  // survive in binary form in secondDirections, which the expectations for the swapped first
  // template rely on.
  for (int k = 0; k < first.minutia_count; ++k)
    second.minutiae[k].direction = first.minutiae[k].direction;
  for (int k = 0; k < first.minutia_count; ++k)
    first.minutiae[k].direction = int16_t(ToBinary(Degrees{first.minutiae[k].direction}).value);
  // Decoded afresh because first now holds binary directions, and converting those again would
  // give wrong angles.
  const std::array<int32_t, kMaxMinutiae> firstDirections =
      BinaryDirections(Decoded(MakeRecord(few)));
  BuildPairTable(first, firstDirections, 235, 1000, firstTable);
  // Saved before the call, which replaces the contents of secondTable. The three minutiae form
  // three pairs, so this is 6 and the new first table must hold 3.
  const int oldSecondEntries = secondTable.count;

  PrepareTableRoles(first, second, firstTable, secondTable, secondDirections, MatchMode::kVerify);

  ASSERT_EQ(first.minutia_count, 3);
  ASSERT_EQ(second.minutia_count, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(first.minutiae[k].x, many[k].x);
    EXPECT_EQ(first.minutiae[k].y, many[k].y);
    EXPECT_EQ(first.minutiae[k].direction, ToBinary(Degrees{many[k].direction}).value);
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(second.minutiae[k].x, few[k].x);
    EXPECT_EQ(second.minutiae[k].y, few[k].y);
    EXPECT_EQ(second.minutiae[k].direction, few[k].direction);  // degrees
    EXPECT_EQ(secondDirections[k], ToBinary(Degrees{few[k].direction}).value);
  }
  // The first table is the old second table, halved to one entry per pair.
  EXPECT_EQ(firstTable.count, oldSecondEntries / 2);
  // The two minutiae of the smaller template are 70 apart, one pair, and the second table keeps
  // both of its entries.
  EXPECT_EQ(secondTable.count, 2);
  for (int k = 0; k < firstTable.count; ++k)
    EXPECT_LT(firstTable.entries[k].first, firstTable.entries[k].second);
}

// The same sizes as in the swap test, but the roles stay put. The first table is still halved,
// from 2 entries to 1, while the second keeps its 6.
TEST(PrepareTableRoles, CorrespondenceModeNeverSwaps) {
  MatchTemplate first = Decoded(MakeRecord({{50, 60, 10}, {120, 70, 200}}));
  MatchTemplate second = Decoded(MakeRecord({{40, 40, 300}, {90, 150, 45}, {200, 100, 359}}));
  std::array<int32_t, kMaxMinutiae> secondDirections = BinaryDirections(second);
  PairTable firstTable, secondTable;
  BuildPairTable(second, secondDirections, 235, 500, secondTable);
  BuildPairTable(first, BinaryDirections(first), 235, 1000, firstTable);
  PrepareTableRoles(first, second, firstTable, secondTable, secondDirections,
                    MatchMode::kCorrespond);
  EXPECT_EQ(first.minutia_count, 2);
  EXPECT_EQ(first.minutiae[0].x, 50);
  EXPECT_EQ(firstTable.count, 1);
  EXPECT_EQ(secondTable.count, 6);
}

}  // namespace
