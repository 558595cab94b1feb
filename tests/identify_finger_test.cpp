// The search calls against the loop an application would write itself:
// GetSortedIndex, then MatchFinger on the entries in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "match/search/search.h"
#include "sample_template_fixtures.h"
#include "template/feature_template.h"
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova::kTemplateSize;
using Record = std::array<uint8_t, kTemplateSize>;
using zentrova_test::kSampleTemplates;

constexpr int kIncompatibleClass = 3;  // the samples are all class 1

// A sample template with header fields rewritten (key: central ridge density;
// class 3 rules out any comparison with a class-1 probe).
Record Sample(int sample, int key, int pattern_class = 1) {
  // The templates are stored scrambled, so the first Encoder call uncovers the plain fields and
  // the second, at the end, scrambles the record again. A header write without this pair would
  // land in scrambled bytes. Neither value is checked here, which lets tests store keys such as
  // 256 or 300 that the search must refuse.
  Record r = kSampleTemplates[sample].scrambled;
  Encoder(r.data(), kTemplateSize);
  zentrova::WriteInt16(r.data(), zentrova::kRidgeDensityOffset, key);
  zentrova::WriteInt16(r.data(), zentrova::kPatternClassOffset, pattern_class);
  Encoder(r.data(), kTemplateSize);
  return r;
}

// A template that fails validation (a minutia direction of 400 degrees) but
// has a valid key and category, so the search order still takes it.
Record Invalid(int sample, int key) {
  Record r = Sample(sample, key);
  Encoder(r.data(), kTemplateSize);
  // Sample returned the record scrambled again, so it has to be uncovered once more before the
  // first minutia is changed. Only that direction is altered: key, category and class stay as
  // Sample left them, and the record fails at matching rather than at sorting.
  zentrova::WriteInt16(r.data() + zentrova::MinutiaOffset(0), zentrova::kMinutiaDirection, 400);
  Encoder(r.data(), kTemplateSize);
  return r;
}

// Lays the records end to end as the search calls expect them, so entry j starts at byte j *
// kTemplateSize and the entry count is the size divided by kTemplateSize.
std::vector<uint8_t> Join(const std::vector<Record>& records) {
  std::vector<uint8_t> bytes;
  for (const Record& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return bytes;
}

// What a search returned together with the index it wrote. The defaulted comparison covers both,
// so a right result with a wrong index still fails a test.
struct Answer {
  int32_t result;
  int32_t index;
  bool operator==(const Answer&) const = default;
};

// Lets a failed EXPECT_EQ print both values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << "{" << a.result << ", " << a.index << "}";
}

// The application's loop.
Answer SequentialSearch(const uint8_t* probe, const std::vector<uint8_t>& gallery, int level) {
  const int32_t count = int32_t(gallery.size() / kTemplateSize);
  // At least one slot, because data() of an empty vector may be null and the order pointer has to
  // be a real one even when there is nothing to sort.
  std::vector<int32_t> order(std::max(count, 1));
  const int32_t sorted = GetSortedIndex(probe, gallery.data(), count, order.data());
  // Header errors come first: a probe with key 256 ends here with -301 before any template is
  // validated.
  if (sorted != 1) return {sorted, -1};
  // Matching the probe with itself reveals an invalid probe even if the gallery is empty. In the
  // loop below, -1 could come from the entry as well, and there it merely means no match.
  if (MatchFinger(probe, probe, level) == -1) return {-1, -1};  // the probe fails validation
  for (int32_t k = 0; k < count; ++k)
    if (MatchFinger(probe, gallery.data() + size_t(order[k]) * kTemplateSize, level) == 1)
      return {1, order[k]};
  // The loop returns the entry's gallery index, order[k], not its place k in the search order.
  // Getting here means no entry answered 1; those that failed validation were passed over like any
  // other non-match.
  return {-101, -1};
}

std::vector<int32_t> EveryScore(const uint8_t* probe, const std::vector<uint8_t>& gallery,
                                int level) {
  // The scores start at 0 and the return values are ignored, so an entry for which
  // MatchFingerScore writes nothing counts as 0 in the expected list.
  std::vector<int32_t> scores(gallery.size() / kTemplateSize);
  for (size_t j = 0; j < scores.size(); ++j)
    MatchFingerScore(probe, gallery.data() + j * kTemplateSize, level, &scores[j]);
  return scores;
}

Answer Identify(const uint8_t* probe, const std::vector<uint8_t>& gallery, int level, int threads,
                int32_t* scores = nullptr) {
  // The index starts at -7, which no expected answer contains, so a call that forgets to write it
  // is noticed. A caller that passes scores must provide one slot for each gallery entry.
  Answer a{0, -7};
  a.result = IdentifyFinger(probe, gallery.data(), int32_t(gallery.size() / kTemplateSize), level,
                            threads, &a.index, scores);
  return a;
}

// Gallery of `size` entries in which the search order is the gallery order
// (one category, one key), with the probe's mates (samples 1, 2) at `mates`
// and everything else a near-miss: other fingers, the probe's own finger
// ruled out by its class, invalid records.
std::vector<uint8_t> PositionedGallery(int size, const std::vector<int>& mates) {
  // Equal keys give equal distances, and the sort exchanges entries only for a strictly smaller
  // distance, so the entries stay in gallery order.
  std::vector<Record> records;
  for (int j = 0; j < size; ++j) {
    const bool mate = std::find(mates.begin(), mates.end(), j) != mates.end();
    // The order of these tests matters, since a position can satisfy several. Being a mate wins
    // over everything: position 0 is a mate if listed and an invalid record otherwise. Mates
    // alternate between samples 1 and 2, so position 150 holds sample 1 and 151 holds sample 2.
    if (mate) {
      records.push_back(Sample(1 + j % 2, 147));
    } else if (j % 97 == 5) {
      // Positions 5, 102, 199 and so on, holding samples 8, 3 and 4. Position 975 is also a
      // multiple of 13 but is taken here.
      records.push_back(Sample(3 + j % 6, 147));  // another finger, compared in full
    } else if (j % 13 == 0) {
      // Made from a mate of the probe, so a search that skipped validation could report it as a
      // match.
      records.push_back(Invalid(1, 147));
    } else {
      // Runs through all nine samples, including the probe's own; only the class keeps those from
      // matching.
      records.push_back(Sample(j % 9, 147, kIncompatibleClass));
    }
  }
  return Join(records);
}

// With several threads a later mate can be compared before an earlier one, yet the earliest in
// search order must be reported. Neighbouring mates such as 150 and 151 press this hardest, and
// 40000 entries take the indices beyond the 16-bit range.
TEST(IdentifyFinger, GivesTheSequentialAnswerWhereverTheMatchIs) {
  const Record probe = Sample(0, 147);
  struct Case {
    int size;
    std::vector<int> mates;
  } cases[] = {
      {1, {0}},         {1, {}},          {2, {0}},          {2, {1}},
      {2, {}},          {300, {0}},       {300, {150, 151}}, {300, {299}},
      {300, {}},        {300, {3, 4, 5}}, {40000, {0}},      {40000, {20000, 20001, 39000}},
      {40000, {39999}}, {40000, {}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> gallery = PositionedGallery(c.size, c.mates);
    const Answer expected = SequentialSearch(probe.data(), gallery, 2);
    // Checks the fixture itself: the first listed mate must be the loop's answer. This needs each
    // mates list in ascending order.
    ASSERT_EQ(expected, (Answer{c.mates.empty() ? -101 : 1, c.mates.empty() ? -1 : c.mates[0]}))
        << "fixture: size " << c.size;
    for (int threads : {1, 3, 0})
      EXPECT_EQ(Identify(probe.data(), gallery, 2, threads), expected)
          << "size " << c.size << " threads " << threads;
  }
}

// Asking for scores rules out stopping at the first match, since entries behind it need their
// scores too. With size 300 the mates are at 150 and 299, and the answer must be 150 although all
// 300 entries are scored. With size 1 both positions are 0.
TEST(IdentifyFinger, ScoresEveryEntryAndStillGivesTheFirstMatch) {
  const Record probe = Sample(0, 147);
  for (int size : {1, 300, 40000}) {
    const std::vector<uint8_t> gallery = PositionedGallery(size, {size / 2, size - 1});
    const std::vector<int32_t> expected = EveryScore(probe.data(), gallery, 2);
    for (int threads : {1, 0}) {
      std::vector<int32_t> scores(size, -7);
      EXPECT_EQ(Identify(probe.data(), gallery, 2, threads, scores.data()), (Answer{1, size / 2}));
      EXPECT_EQ(scores, expected) << "size " << size << " threads " << threads;
    }
  }
}

// Keys and classes at random give search orders unlike the gallery order,
// with several mates and many entries the probe's class rules out.
TEST(IdentifyFinger, AgreesWithTheLoopOnShuffledGalleries) {
  // The fixed seed and plain remainders, with no library distribution, give the same galleries on
  // every run.
  std::mt19937 random(15);
  for (int round = 0; round < 12; ++round) {
    std::vector<Record> records;
    const int size = 20 + int(random() % 200);
    for (int j = 0; j < size; ++j) {
      const int sample = int(random() % 9);
      const int key = 120 + int(random() % 40);
      // A quarter of the entries are ordinary, an eighth of the rest (3 in 32 overall) are
      // invalid, and the remaining 21 in 32 are ruled out by class.
      records.push_back(random() % 4 == 0   ? Sample(sample, key)
                        : random() % 8 == 0 ? Invalid(sample, key)
                                            : Sample(sample, key, kIncompatibleClass));
    }
    const std::vector<uint8_t> gallery = Join(records);
    // Twelve rounds use each sample as probe at least once and each level from 0 to 4 at least
    // twice. The probe keeps its own key, so distances to the random keys vary.
    const int sample = round % 9;
    const int level = round % 5;
    const Record probe = kSampleTemplates[sample].scrambled;
    const Answer expected = SequentialSearch(probe.data(), gallery, level);
    const std::vector<int32_t> expectedScores = EveryScore(probe.data(), gallery, level);
    for (int threads : {1, 2, 5, 0}) {
      EXPECT_EQ(Identify(probe.data(), gallery, level, threads), expected)
          << "round " << round << " threads " << threads;
      std::vector<int32_t> scores(size, -7);
      EXPECT_EQ(Identify(probe.data(), gallery, level, threads, scores.data()), expected);
      EXPECT_EQ(scores, expectedScores) << "round " << round << " threads " << threads;
    }
  }
}

TEST(IdentifyFinger, ReportsBadArgumentsAsTheLoopWould) {
  const Record probe = Sample(0, 147);
  const std::vector<uint8_t> gallery = PositionedGallery(5, {2});
  int32_t index = -7;
  // Each of the three required pointers is refused when null; the scores pointer is optional and
  // null in all three calls.
  EXPECT_EQ(IdentifyFinger(nullptr, gallery.data(), 5, 2, 0, &index, nullptr), -301);
  EXPECT_EQ(IdentifyFinger(probe.data(), nullptr, 5, 2, 0, &index, nullptr), -301);
  EXPECT_EQ(IdentifyFinger(probe.data(), gallery.data(), 5, 2, 0, nullptr, nullptr), -301);

  // The expected results also fix the order of the checks: a bad key gives -301, an invalid probe
  // gives -1 even for an empty gallery, and only then does a count of zero or less give -101.
  struct Case {
    const char* what;
    Record probe;
    std::vector<uint8_t> gallery;
    int32_t count;
    Answer expected;
  } cases[] = {
      {"probe key out of range", Sample(0, 256), gallery, 5, {-301, -1}},
      {"entry key out of range", probe, Join({Sample(1, 147), Sample(2, 300)}), 2, {-301, -1}},
      {"invalid probe", Invalid(0, 147), gallery, 5, {-1, -1}},
      {"invalid probe, empty gallery", Invalid(0, 147), gallery, 0, {-1, -1}},
      {"empty gallery", probe, gallery, 0, {-101, -1}},
      {"negative count", probe, gallery, -3, {-101, -1}},
  };
  for (const Case& c : cases) {
    Answer a{0, -7};
    std::vector<int32_t> scores(5, -7);
    a.result =
        IdentifyFinger(c.probe.data(), c.gallery.data(), c.count, 2, 0, &a.index, scores.data());
    EXPECT_EQ(a, c.expected) << c.what;
    // A refused call must leave the scores alone. For the empty and negative counts, which answer
    // -101, nothing is asserted about them.
    if (c.expected.result == -1 || c.expected.result == -301) {
      EXPECT_EQ(scores, std::vector<int32_t>(5, -7)) << c.what;
    }
  }
}

// Collects what the callback is told. A pair count never equals the default stopAfterPairs of -1,
// so without a set limit the search runs to its end.
struct Reported {
  std::vector<std::tuple<int32_t, int32_t, int32_t>> pairs;
  std::vector<int64_t> progress;
  int64_t total = -1;
  int stopAfterPairs = -1;
  int callsAfterStop = 0;
  bool stopped = false;
};

// A negative first index marks a progress notice; anything else is a matching pair. The user
// pointer must lead to a Reported, and since no lock is taken here, the calls have to arrive one
// at a time.
int32_t ZENTROVA_CALL Collect(void* user, int32_t first, int32_t second, int32_t score,
                              int64_t done, int64_t total) {
  Reported& r = *static_cast<Reported*>(user);
  // Tested before this call can set the flag, so the call that asks for the stop is not counted,
  // only those that come after it.
  if (r.stopped) ++r.callsAfterStop;
  r.total = total;
  if (first < 0) {
    EXPECT_EQ(second, -1);
    r.progress.push_back(done);
  } else {
    r.pairs.emplace_back(first, second, score);
  }
  if (int(r.pairs.size()) == r.stopAfterPairs) r.stopped = true;
  return r.stopped ? 1 : 0;
}

TEST(FindDuplicates, ReportsEveryMatchingPairOnceWithProgress) {
  // The nine samples (three fingers), a copy ruled out by its class and an
  // invalid one.
  std::vector<Record> records;
  for (int k = 0; k < 9; ++k) records.push_back(kSampleTemplates[k].scrambled);
  // The later insertion at 2 pushes this copy from position 4 to 5, so the eleven records are
  // samples 0 and 1, the invalid one, samples 2 and 3, the class copy, then samples 4 to 8.
  records.insert(records.begin() + 4, Sample(0, 147, kIncompatibleClass));
  records.insert(records.begin() + 2, Invalid(1, 149));
  const std::vector<uint8_t> gallery = Join(records);
  const int32_t count = int32_t(records.size());
  for (int level : {0, 2, 4}) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> expected;
    for (int32_t a = 0; a < count; ++a)
      for (int32_t b = a + 1; b < count; ++b) {
        int32_t score = 0;
        if (MatchFingerScore(records[a].data(), records[b].data(), level, &score) == 1)
          expected.emplace_back(a, b, score);
      }
    // Keeps the comparisons below from passing on an empty list of pairs.
    ASSERT_GE(expected.size(), 3u);
    for (int threads : {1, 4, 0}) {
      Reported r;
      EXPECT_EQ(FindDuplicates(gallery.data(), count, level, threads, Collect, &r), 1);
      // Pairs of one first index in increasing order of the second.
      for (size_t k = 1; k < r.pairs.size(); ++k) {
        if (std::get<0>(r.pairs[k]) == std::get<0>(r.pairs[k - 1])) {
          EXPECT_LT(std::get<1>(r.pairs[k - 1]), std::get<1>(r.pairs[k]));
        }
      }
      // Rows of different first indices may finish in any order when threads share them, so the
      // pairs are sorted before the comparison. The order within a row was checked above, while it
      // was still as reported.
      std::sort(r.pairs.begin(), r.pairs.end());
      EXPECT_EQ(r.pairs, expected) << "level " << level << " threads " << threads;
      // Eleven records make 11 * 10 / 2 = 55 pairs. One progress notice is due for each first
      // index that has a later partner, which makes 10, and the last must report all 55.
      EXPECT_EQ(r.total, int64_t{count} * (count - 1) / 2);
      ASSERT_EQ(r.progress.size(), size_t(count - 1));
      EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
      EXPECT_EQ(r.progress.back(), r.total);
    }
  }
}

TEST(FindDuplicates, StopsWhenTheCallbackAsks) {
  std::vector<Record> records;
  // Entries nine apart are identical, so there are far more than three matches to stop among.
  for (int k = 0; k < 40; ++k) records.push_back(kSampleTemplates[k % 9].scrambled);
  const std::vector<uint8_t> gallery = Join(records);
  for (int threads : {1, 0}) {
    Reported r;
    r.stopAfterPairs = 3;
    EXPECT_EQ(FindDuplicates(gallery.data(), 40, 2, threads, Collect, &r), 0);
    // Exactly three, also with several threads: pairs already found by other workers must not be
    // delivered after the stop.
    EXPECT_EQ(r.pairs.size(), 3u);
    EXPECT_EQ(r.callsAfterStop, 0);
  }
}

TEST(FindDuplicates, SmallAndInvalidCalls) {
  const Record one = kSampleTemplates[0].scrambled;
  for (int32_t count : {0, 1, -4}) {
    Reported r;
    EXPECT_EQ(FindDuplicates(one.data(), count, 2, 0, Collect, &r), 1);
    EXPECT_TRUE(r.pairs.empty());
    // With no pair to compare, a single notice of 0 out of 0 still arrives, so a caller waiting
    // for the end gets one.
    EXPECT_EQ(r.progress, std::vector<int64_t>{0});
    EXPECT_EQ(r.total, 0);
  }
  Reported r;
  EXPECT_EQ(FindDuplicates(nullptr, 2, 2, 0, Collect, &r), -1);
  // The missing callback is refused even though a single entry has no pairs to report.
  EXPECT_EQ(FindDuplicates(one.data(), 1, 2, 0, nullptr, nullptr), -1);
  EXPECT_TRUE(r.progress.empty());
}

// The duplicate pairs MatchFingerScore finds, in order.
std::vector<std::tuple<int32_t, int32_t, int32_t>> EveryMatchingPair(
    const std::vector<Record>& records, int level) {
  // Both loops ascend, so the list is already in the order that std::sort gives the collected
  // tuples.
  std::vector<std::tuple<int32_t, int32_t, int32_t>> pairs;
  for (int32_t a = 0; a < int32_t(records.size()); ++a)
    for (int32_t b = a + 1; b < int32_t(records.size()); ++b) {
      int32_t score = 0;
      if (MatchFingerScore(records[a].data(), records[b].data(), level, &score) == 1)
        pairs.emplace_back(a, b, score);
    }
  return pairs;
}

// The nine samples (three fingers), a copy ruled out by its class and an
// invalid one.
std::vector<Record> DuplicateFixture() {
  std::vector<Record> records;
  for (int k = 0; k < 9; ++k) records.push_back(kSampleTemplates[k].scrambled);
  records.insert(records.begin() + 4, Sample(0, 147, kIncompatibleClass));
  records.insert(records.begin() + 2, Invalid(1, 149));
  return records;
}

using SearchHandle = std::unique_ptr<ZentrovaSearch, void(ZENTROVA_CALL*)(ZentrovaSearch*)>;

// The handle is empty if CreateSearch returns null, which is why callers assert it before use;
// otherwise DestroySearch runs when the handle leaves its scope.
SearchHandle NewSearch(int32_t threads) {
  return SearchHandle(CreateSearch(threads), DestroySearch);
}

Answer IdentifyWith(ZentrovaSearch* search, const uint8_t* probe,
                    const std::vector<uint8_t>& gallery, int level, int32_t* scores = nullptr) {
  Answer a{0, -7};
  a.result = IdentifyFingerWith(search, probe, gallery.data(),
                                int32_t(gallery.size() / kTemplateSize), level, &a.index, scores);
  return a;
}

// One object per thread count answers a run of searches and duplicate
// searches of every size and level as the application's loops do: nothing a
// call leaves in its workers (caches, the kept search order, the decision-
// only flag) changes a later answer.
TEST(SearchObject, AnswersEveryCallAsTheLoopsDo) {
  // Sizes rise and fall, and matches alternate with misses, so a small search follows a large one
  // on the same object: 2 entries after 300, 1 after 3000. Anything left over from the longer
  // search would show in the shorter one.
  struct Case {
    int size;
    std::vector<int> mates;
    int level;
  } cases[] = {
      {1, {0}, 2},
      {1, {}, 2},
      {2, {1}, 0},
      {2, {}, 4},
      {300, {0}, 2},
      {300, {}, 3},
      {2, {0}, 2},
      {300, {150, 151}, 1},
      {3000, {2999}, 2},
      {3000, {}, 2},
      {1, {0}, 4},
      {300, {299}, 2},
      {3000, {1500, 2000}, 0},
  };
  const std::vector<Record> duplicates = DuplicateFixture();
  const std::vector<uint8_t> duplicateGallery = Join(duplicates);
  const Record probe = Sample(0, 147);
  struct Expected {
    std::vector<uint8_t> gallery;
    Answer answer;
    std::vector<int32_t> scores;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> pairs;
  };
  // All expected values are computed before the first object exists, using only the plain matching
  // calls.
  std::vector<Expected> expected;
  for (const Case& c : cases) {
    std::vector<uint8_t> gallery = PositionedGallery(c.size, c.mates);
    const Answer answer = SequentialSearch(probe.data(), gallery, c.level);
    std::vector<int32_t> scores = EveryScore(probe.data(), gallery, c.level);
    // The gallery is moved away here, so the answer and the scores have to be computed from it
    // first.
    expected.push_back(
        {std::move(gallery), answer, std::move(scores), EveryMatchingPair(duplicates, c.level)});
  }
  for (int threads : {1, 3, 0}) {
    const SearchHandle search = NewSearch(threads);
    ASSERT_TRUE(search);
    for (size_t k = 0; k < expected.size(); ++k) {
      const Case& c = cases[k];
      const Expected& e = expected[k];
      // First without scores, then with them: if the worker kept the first call's decision-only
      // setting, the scores of the second would differ.
      EXPECT_EQ(IdentifyWith(search.get(), probe.data(), e.gallery, c.level), e.answer)
          << "size " << c.size << " threads " << threads;
      std::vector<int32_t> scores(c.size, -7);
      EXPECT_EQ(IdentifyWith(search.get(), probe.data(), e.gallery, c.level, scores.data()),
                e.answer);
      EXPECT_EQ(scores, e.scores) << "size " << c.size << " threads " << threads;

      Reported r;
      EXPECT_EQ(FindDuplicatesWith(search.get(), duplicateGallery.data(),
                                   int32_t(duplicates.size()), c.level, Collect, &r),
                1);
      std::sort(r.pairs.begin(), r.pairs.end());
      EXPECT_EQ(r.pairs, e.pairs) << "level " << c.level;
      EXPECT_EQ(r.progress.back(), r.total);
    }
  }
}

TEST(SearchObject, RefusesMissingObjectsAndArguments) {
  const Record probe = Sample(0, 147);
  const std::vector<uint8_t> gallery = PositionedGallery(5, {2});
  int32_t index = -7;
  std::vector<int32_t> scores(5, -7);
  // Without an object the index is still set to -1, while the scores stay untouched.
  EXPECT_EQ(IdentifyFingerWith(nullptr, probe.data(), gallery.data(), 5, 2, &index, scores.data()),
            ZENTROVA_INVALID);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(scores, std::vector<int32_t>(5, -7));
  Reported r;
  EXPECT_EQ(FindDuplicatesWith(nullptr, gallery.data(), 5, 2, Collect, &r), ZENTROVA_INVALID);
  EXPECT_TRUE(r.progress.empty());
  // Destroying a null object must be accepted.
  DestroySearch(nullptr);

  // Thread counts out of range are taken as for the per-call forms.
  for (int32_t threads : {-5, 0, 100000}) {
    const SearchHandle search = NewSearch(threads);
    ASSERT_TRUE(search) << threads;
    // Even a count of -5 or 100000 yields a working object, and the refusals that follow depend on
    // the arguments alone.
    EXPECT_EQ(IdentifyWith(search.get(), probe.data(), gallery, 2), (Answer{1, 2}));
    EXPECT_EQ(IdentifyFingerWith(search.get(), nullptr, gallery.data(), 5, 2, &index, nullptr),
              -301);
    EXPECT_EQ(IdentifyFingerWith(search.get(), Invalid(0, 147).data(), gallery.data(), 5, 2, &index,
                                 nullptr),
              -1);
    EXPECT_EQ(FindDuplicatesWith(search.get(), gallery.data(), 5, 2, nullptr, nullptr), -1);
  }
}

// Starts only the threads a call can use, and keeps them for the next.
TEST(SearchObject, StartsThreadsWhenFirstNeeded) {
  zentrova::Search search(4);
  ASSERT_TRUE(search.ready());
  // Creating the object starts no thread. The caller counts as one of the four workers, so at most
  // three are ever started.
  EXPECT_EQ(search.StartedThreads(), 0);
  const Record probe = Sample(0, 147);
  int32_t index = -7;
  const std::vector<uint8_t> two = PositionedGallery(2, {1});
  EXPECT_EQ(search.Identify(probe.data(), two.data(), 2, 2, &index, nullptr), 1);
  EXPECT_EQ(search.StartedThreads(), 1);  // two entries: the caller and one thread
  const std::vector<uint8_t> many = PositionedGallery(300, {});
  EXPECT_EQ(search.Identify(probe.data(), many.data(), 300, 2, &index, nullptr), -101);
  EXPECT_EQ(search.StartedThreads(), 3);
  EXPECT_EQ(search.Identify(probe.data(), two.data(), 2, 2, &index, nullptr), 1);
  // The small search needs only one thread, but the three already started are kept.
  EXPECT_EQ(search.StartedThreads(), 3);
}

// A row of pairs stays on one worker, so the first entry's full table is
// built at most once per row, however many workers share the rows.
TEST(SearchObject, BuildsEachRowsFirstTableOnce) {
  std::vector<Record> records;
  for (int k = 0; k < 60; ++k) records.push_back(kSampleTemplates[k % 9].scrambled);
  const std::vector<uint8_t> gallery = Join(records);
  for (int workers : {1, 4}) {
    zentrova::Search search(workers);
    ASSERT_TRUE(search.ready());
    Reported r;
    ASSERT_EQ(search.FindDuplicates(gallery.data(), 60, 2, Collect, &r), 1);
    int64_t builds = 0;
    // Each worker has its own cache and counter, so the sum covers the whole call. It is read
    // after the call has returned.
    for (int w = 0; w < workers; ++w) builds += search.Workspace(w).caches.first.rebuilds;
    EXPECT_GT(builds, 0);
    // Of 60 entries the last has no later partner, leaving 59 rows. Were a row split among
    // workers, each would build the table for itself and the sum could exceed 59.
    EXPECT_LE(builds, 59) << workers << " workers";
  }
}

// Callers on several threads share one object: each call waits its turn
// and gets its own answer.
TEST(SearchObject, ConcurrentCallsWaitTheirTurn) {
  const SearchHandle search = NewSearch(3);
  ASSERT_TRUE(search);
  const Record probe = Sample(0, 147);
  std::vector<std::vector<uint8_t>> galleries;
  std::vector<Answer> expected;
  for (int k = 0; k < 4; ++k) {
    // Sizes 200 to 350 with the only mate at 10, 70, 130 or 190: every caller expects a different
    // index, so an answer handed to the wrong caller is noticed.
    galleries.push_back(PositionedGallery(200 + 50 * k, {10 + 60 * k}));
    expected.push_back({1, 10 + 60 * k});
  }
  // Sized before the threads start. Caller k writes only slots k * 5 to k * 5 + 4, so the vector
  // needs no lock.
  std::vector<Answer> answers(4 * 5);
  std::vector<std::thread> callers;
  for (int k = 0; k < 4; ++k)
    callers.emplace_back([&, k] {
      for (int round = 0; round < 5; ++round)
        answers[k * 5 + round] = IdentifyWith(search.get(), probe.data(), galleries[k], 2);
    });
  for (std::thread& t : callers) t.join();
  for (int k = 0; k < 4; ++k)
    for (int round = 0; round < 5; ++round) EXPECT_EQ(answers[k * 5 + round], expected[k]);
}

// What the callback needs to search again. The pointers are borrowed from the test, which keeps
// their targets alive throughout the outer call.
struct Nested {
  ZentrovaSearch* search;
  const Record* probe;
  const std::vector<uint8_t>* gallery;
  std::vector<int32_t> results;
};

int32_t ZENTROVA_CALL CallBack(void* user, int32_t first, int32_t, int32_t, int64_t, int64_t) {
  Nested& n = *static_cast<Nested*>(user);
  // Progress notices let the search go on. The first pair runs the nested calls and then stops the
  // search, so exactly four results are recorded.
  if (first < 0) return 0;
  int32_t index = -7;
  const int32_t count = int32_t(n.gallery->size() / kTemplateSize);
  n.results.push_back(
      IdentifyFingerWith(n.search, n.probe->data(), n.gallery->data(), count, 2, &index, nullptr));
  n.results.push_back(index);
  // Collect would dereference the null user pointer, so the refusal has to come before anything is
  // reported.
  n.results.push_back(FindDuplicatesWith(n.search, n.gallery->data(), count, 2, Collect, nullptr));
  // The per-call form has an object of its own.
  n.results.push_back(
      IdentifyFinger(n.probe->data(), n.gallery->data(), count, 2, 2, &index, nullptr));
  return 1;
}

// A callback that searches again with its own object would wait for itself:
// the call is refused at once, and the object still works afterwards.
TEST(SearchObject, RefusesCallsFromItsOwnCallback) {
  const SearchHandle search = NewSearch(3);
  ASSERT_TRUE(search);
  const Record probe = Sample(0, 147);
  const std::vector<uint8_t> gallery = PositionedGallery(20, {7});
  const std::vector<uint8_t> duplicates = Join(DuplicateFixture());
  Nested n{search.get(), &probe, &gallery, {}};
  EXPECT_EQ(FindDuplicatesWith(search.get(), duplicates.data(), 11, 2, CallBack, &n), 0);
  // In order: the refused search, the index it set to -1, the refused duplicate search, and the
  // per-call search that found its match. The outer call returned 0 because the callback stopped
  // it.
  EXPECT_EQ(n.results, (std::vector<int32_t>{ZENTROVA_SEARCH_BUSY, -1, ZENTROVA_SEARCH_BUSY, 1}));
  EXPECT_EQ(IdentifyWith(search.get(), probe.data(), gallery, 2), (Answer{1, 7}));
}

}  // namespace
