// The search calls against the loop an application would write itself:
// GetSortedIndex, then MatchFinger on the entries in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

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
Record Sample(int sample, int key, int patternClass = 1) {
  Record r = kSampleTemplates[sample].scrambled;
  Encoder(r.data(), kTemplateSize);
  zentrova::WriteInt16(r.data(), zentrova::kRidgeDensityOffset, key);
  zentrova::WriteInt16(r.data(), zentrova::kPatternClassOffset, patternClass);
  Encoder(r.data(), kTemplateSize);
  return r;
}

// A template that fails validation (a minutia direction of 400 degrees) but
// has a valid key and category, so the search order still takes it.
Record Invalid(int sample, int key) {
  Record r = Sample(sample, key);
  Encoder(r.data(), kTemplateSize);
  zentrova::WriteInt16(r.data() + zentrova::MinutiaOffset(0), zentrova::kMinutiaDirection, 400);
  Encoder(r.data(), kTemplateSize);
  return r;
}

std::vector<uint8_t> Join(const std::vector<Record>& records) {
  std::vector<uint8_t> bytes;
  for (const Record& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return bytes;
}

struct Answer {
  int32_t result;
  int32_t index;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << "{" << a.result << ", " << a.index << "}";
}

// The application's loop.
Answer SequentialSearch(const uint8_t* probe, const std::vector<uint8_t>& gallery, int level) {
  const int32_t count = int32_t(gallery.size() / kTemplateSize);
  std::vector<int32_t> order(std::max(count, 1));
  const int32_t sorted = GetSortedIndex(probe, gallery.data(), count, order.data());
  if (sorted != 1) return {sorted, -1};
  if (MatchFinger(probe, probe, level) == -1) return {-1, -1};  // the probe fails validation
  for (int32_t k = 0; k < count; ++k)
    if (MatchFinger(probe, gallery.data() + size_t(order[k]) * kTemplateSize, level) == 1)
      return {1, order[k]};
  return {-101, -1};
}

std::vector<int32_t> EveryScore(const uint8_t* probe, const std::vector<uint8_t>& gallery,
                                int level) {
  std::vector<int32_t> scores(gallery.size() / kTemplateSize);
  for (size_t j = 0; j < scores.size(); ++j)
    MatchFingerScore(probe, gallery.data() + j * kTemplateSize, level, &scores[j]);
  return scores;
}

Answer Identify(const uint8_t* probe, const std::vector<uint8_t>& gallery, int level, int threads,
                int32_t* scores = nullptr) {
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
  std::vector<Record> records;
  for (int j = 0; j < size; ++j) {
    const bool mate = std::find(mates.begin(), mates.end(), j) != mates.end();
    if (mate) {
      records.push_back(Sample(1 + j % 2, 147));
    } else if (j % 97 == 5) {
      records.push_back(Sample(3 + j % 6, 147));  // another finger, compared in full
    } else if (j % 13 == 0) {
      records.push_back(Invalid(1, 147));
    } else {
      records.push_back(Sample(j % 9, 147, kIncompatibleClass));
    }
  }
  return Join(records);
}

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
    ASSERT_EQ(expected, (Answer{c.mates.empty() ? -101 : 1, c.mates.empty() ? -1 : c.mates[0]}))
        << "fixture: size " << c.size;
    for (int threads : {1, 3, 0})
      EXPECT_EQ(Identify(probe.data(), gallery, 2, threads), expected)
          << "size " << c.size << " threads " << threads;
  }
}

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
  std::mt19937 random(15);
  for (int round = 0; round < 12; ++round) {
    std::vector<Record> records;
    const int size = 20 + int(random() % 200);
    for (int j = 0; j < size; ++j) {
      const int sample = int(random() % 9);
      const int key = 120 + int(random() % 40);
      records.push_back(random() % 4 == 0   ? Sample(sample, key)
                        : random() % 8 == 0 ? Invalid(sample, key)
                                            : Sample(sample, key, kIncompatibleClass));
    }
    const std::vector<uint8_t> gallery = Join(records);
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
  EXPECT_EQ(IdentifyFinger(nullptr, gallery.data(), 5, 2, 0, &index, nullptr), -301);
  EXPECT_EQ(IdentifyFinger(probe.data(), nullptr, 5, 2, 0, &index, nullptr), -301);
  EXPECT_EQ(IdentifyFinger(probe.data(), gallery.data(), 5, 2, 0, nullptr, nullptr), -301);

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
    if (c.expected.result == -1 || c.expected.result == -301) {
      EXPECT_EQ(scores, std::vector<int32_t>(5, -7)) << c.what;
    }
  }
}

struct Reported {
  std::vector<std::tuple<int32_t, int32_t, int32_t>> pairs;
  std::vector<int64_t> progress;
  int64_t total = -1;
  int stopAfterPairs = -1;
  int callsAfterStop = 0;
  bool stopped = false;
};

int32_t ZENTROVA_CALL Collect(void* user, int32_t first, int32_t second, int32_t score,
                              int64_t done, int64_t total) {
  Reported& r = *static_cast<Reported*>(user);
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
      std::sort(r.pairs.begin(), r.pairs.end());
      EXPECT_EQ(r.pairs, expected) << "level " << level << " threads " << threads;
      EXPECT_EQ(r.total, int64_t{count} * (count - 1) / 2);
      ASSERT_EQ(r.progress.size(), size_t(count - 1));
      EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
      EXPECT_EQ(r.progress.back(), r.total);
    }
  }
}

TEST(FindDuplicates, StopsWhenTheCallbackAsks) {
  std::vector<Record> records;
  for (int k = 0; k < 40; ++k) records.push_back(kSampleTemplates[k % 9].scrambled);
  const std::vector<uint8_t> gallery = Join(records);
  for (int threads : {1, 0}) {
    Reported r;
    r.stopAfterPairs = 3;
    EXPECT_EQ(FindDuplicates(gallery.data(), 40, 2, threads, Collect, &r), 0);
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
    EXPECT_EQ(r.progress, std::vector<int64_t>{0});
    EXPECT_EQ(r.total, 0);
  }
  Reported r;
  EXPECT_EQ(FindDuplicates(nullptr, 2, 2, 0, Collect, &r), -1);
  EXPECT_EQ(FindDuplicates(one.data(), 1, 2, 0, nullptr, nullptr), -1);
  EXPECT_TRUE(r.progress.empty());
}

}  // namespace
