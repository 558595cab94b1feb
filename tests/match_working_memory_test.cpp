// Working memory of comparisons and searches: a comparison asks for none (its
// state is on the stack or in a workspace set aside before a search), and a
// search either answers or reports -201, whichever of its allocations fails.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "image/working_memory.h"
#include "sample_template_fixtures.h"
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova_test::kSampleTemplates;

// Counts the allocations asked for on this thread and refuses the one
// numbered `refuse` (1-based; 0 refuses none).
struct Gate {
  static inline int asked = 0;
  static inline int refuse = 0;
  static bool Decide(std::size_t) { return ++asked != refuse; }
  explicit Gate(int refused) {
    asked = 0;
    refuse = refused;
    zentrova::SetAllocationGate(&Gate::Decide);
  }
  ~Gate() { zentrova::SetAllocationGate(nullptr); }
};

std::vector<uint8_t> SampleGallery() {
  std::vector<uint8_t> gallery;
  for (const auto& t : kSampleTemplates)
    gallery.insert(gallery.end(), t.scrambled.begin(), t.scrambled.end());
  return gallery;
}

TEST(MatchWorkingMemory, ComparisonsAskForNone) {
  for (const auto& a : kSampleTemplates)
    for (const auto& b : kSampleTemplates) {
      int32_t expected = 0;
      const int32_t result = MatchFingerScore(a.scrambled.data(), b.scrambled.data(), 2, &expected);
      const Gate gate(1);  // refuses the first allocation, were there one
      int32_t score = -7;
      EXPECT_EQ(MatchFingerScore(a.scrambled.data(), b.scrambled.data(), 2, &score), result);
      EXPECT_EQ(score, expected);
      EXPECT_EQ(Gate::asked, 0) << a.name << " " << b.name;
    }
}

TEST(MatchWorkingMemory, IdentifyAnswersOrReportsExhaustedMemory) {
  const std::vector<uint8_t> gallery = SampleGallery();
  const int32_t count = int32_t(gallery.size() / 480);
  const uint8_t* probe = kSampleTemplates[4].scrambled.data();
  for (int threads : {1, 3}) {
    int allocations = 0;
    int32_t expected = -7;
    {
      const Gate gate(0);
      ASSERT_EQ(IdentifyFinger(probe, gallery.data(), count, 2, threads, &expected, nullptr), 1);
      allocations = Gate::asked;
    }
    ASSERT_GT(allocations, 0);
    for (int n = 1; n <= allocations + 1; ++n) {
      const Gate gate(n);
      int32_t index = -7;
      std::vector<int32_t> scores(count, -7);
      const int32_t result =
          IdentifyFinger(probe, gallery.data(), count, 2, threads, &index, scores.data());
      if (n <= allocations) {
        EXPECT_EQ(result, -201) << "allocation " << n;
        EXPECT_EQ(index, -1);
        EXPECT_EQ(scores, std::vector<int32_t>(count, -7));
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(index, expected);
      }
    }
  }
}

int32_t ZENTROVA_CALL CountReports(void* user, int32_t, int32_t, int32_t, int64_t, int64_t) {
  ++*static_cast<int*>(user);
  return 0;
}

TEST(MatchWorkingMemory, DuplicatesRunOrReportExhaustedMemory) {
  const std::vector<uint8_t> gallery = SampleGallery();
  const int32_t count = int32_t(gallery.size() / 480);
  int allocations = 0;
  int expectedReports = 0;
  {
    const Gate gate(0);
    ASSERT_EQ(FindDuplicates(gallery.data(), count, 2, 2, CountReports, &expectedReports), 1);
    allocations = Gate::asked;
  }
  ASSERT_GT(allocations, 0);
  for (int n = 1; n <= allocations + 1; ++n) {
    const Gate gate(n);
    int reports = 0;
    const int32_t result = FindDuplicates(gallery.data(), count, 2, 2, CountReports, &reports);
    EXPECT_EQ(result, n <= allocations ? -201 : 1) << "allocation " << n;
    EXPECT_EQ(reports, n <= allocations ? 0 : expectedReports);
  }
}

}  // namespace

// A search object sets its working memory aside when created; a call asks
// only to keep a longer search order than before. Whichever allocation
// fails, creation gives null, a call -201, and the object answers the next
// call as if nothing had happened.
TEST(MatchWorkingMemory, SearchObjectCreatesOrFailsAndCallsAnswerOrReport) {
  const std::vector<uint8_t> gallery = SampleGallery();
  const int32_t count = int32_t(gallery.size() / 480);
  const uint8_t* probe = kSampleTemplates[4].scrambled.data();
  for (int threads : {1, 3}) {
    int creation = 0;
    {
      const Gate gate(0);
      DestroySearch(CreateSearch(threads));
      creation = Gate::asked;
    }
    ASSERT_GT(creation, 0);
    for (int n = 1; n <= creation; ++n) {
      const Gate gate(n);
      EXPECT_EQ(CreateSearch(threads), nullptr) << "allocation " << n;
    }

    ZentrovaSearch* search = CreateSearch(threads);
    ASSERT_NE(search, nullptr);
    for (int32_t size : {count / 2, count}) {  // each a longer order than before
      int32_t expected = -7;
      const int32_t result =
          IdentifyFinger(probe, gallery.data(), size, 2, threads, &expected, nullptr);
      {
        const Gate gate(1);
        int32_t index = -7;
        std::vector<int32_t> scores(count, -7);
        EXPECT_EQ(IdentifyFingerWith(search, probe, gallery.data(), size, 2, &index, scores.data()),
                  -201);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(scores, std::vector<int32_t>(count, -7));
      }
      int32_t index = -7;
      EXPECT_EQ(IdentifyFingerWith(search, probe, gallery.data(), size, 2, &index, nullptr),
                result);
      EXPECT_EQ(index, expected);
    }
    {
      const Gate gate(0);  // the order kept is long enough; duplicates need none
      int32_t index = -7;
      EXPECT_EQ(IdentifyFingerWith(search, probe, gallery.data(), count, 2, &index, nullptr), 1);
      int reports = 0;
      EXPECT_EQ(FindDuplicatesWith(search, gallery.data(), count, 2, CountReports, &reports), 1);
      EXPECT_EQ(Gate::asked, 0);
    }
    DestroySearch(search);
  }
}
