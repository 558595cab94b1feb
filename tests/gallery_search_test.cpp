// The parallel gallery search of the tools gives the sequential search's
// answer: the first template in GetSortedIndex order that matches.
#include "gallery_search.h"

#include <gtest/gtest.h>

#include "extraction.h"
#include "test_support.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_test {
namespace {

using zentrova_tools::Template;

// The search as an application runs it, one comparison after another.
std::optional<size_t> SequentialSearch(const Template& probe, const std::vector<Template>& gallery,
                                       int level) {
  // GetSortedIndex reads the gallery as one block, so the templates are laid end to end in gallery
  // order.
  std::vector<uint8_t> packed;
  for (const Template& t : gallery) packed.insert(packed.end(), t.begin(), t.end());
  std::vector<int32_t> order(gallery.size());
  EXPECT_EQ(GetSortedIndex(probe.data(), packed.data(), int32_t(gallery.size()), order.data()),
            ZENTROVA_OK);
  // The order holds gallery indices. The first match ends the search, even if a later template
  // would score higher.
  for (int32_t index : order)
    if (MatchFinger(probe.data(), gallery[size_t(index)].data(), level) == ZENTROVA_OK)
      return size_t(index);
  return std::nullopt;
}

TEST(SearchGallery, FirstMatchIsTheSequentialSearchsAndBestScoresComeSorted) {
  ZENTROVA_REQUIRE_DATA();
  // Every impression of DB1 that extracts, searched among all the others.
  std::vector<Template> gallery;
  for (int finger = 101; finger <= 110; ++finger)
    for (int impression = 1; impression <= 8; ++impression) {
      auto image = LoadPrint("FVC2002_DB1_B", std::to_string(finger) + "_" +
                                                  std::to_string(impression));
      ASSERT_TRUE(image);
      auto e = zentrova_tools::ExtractFrame(image->pixels, false);
      // Prints that fail to extract are left out, so a gallery index does not tell the finger or
      // impression.
      if (e.result == ZENTROVA_OK) gallery.push_back(e.feature);
    }
  size_t found = 0;
  // Every seventh template serves as probe, at most 12 of the 80 prints.
  for (size_t p = 0; p < gallery.size(); p += 7) {
    std::vector<Template> others = gallery;
    // The probe must go, or it could match itself. Later indices move down by one, which is
    // harmless because both searches use the same reduced list.
    others.erase(others.begin() + long(p));
    for (int level : {0, 4}) {
      const auto search = zentrova_tools::SearchGallery(gallery[p], others, level, 5);
      const auto expected = SequentialSearch(gallery[p], others, level);
      ASSERT_EQ(search.first_match.has_value(), expected.has_value()) << p;
      if (!expected) continue;
      ++found;
      EXPECT_EQ(search.first_match->index, *expected) << p;
      // position counts along the search order, while index points into the gallery.
      EXPECT_EQ(search.order[search.first_match->position], *expected);
      ASSERT_EQ(search.best.size(), 5u);
      for (size_t k = 1; k < search.best.size(); ++k)
        EXPECT_GE(search.best[k - 1].score, search.best[k].score);
      EXPECT_GE(search.best[0].score, search.first_match->score);
    }
  }
  // If no probe matched anything, the loop would pass without comparing a single match.
  EXPECT_GT(found, 0u);
}

TEST(SearchGallery, RefusesAGalleryItCannotOrder) {
  Template probe(ZENTROVA_TEMPLATE_SIZE, 0), bad(ZENTROVA_TEMPLATE_SIZE, 0);
  // The count is set before Encoder processes the template. One bad entry beside a usable one is
  // enough to make the whole search throw.
  bad[4] = 3;  // singular-point count 3: category out of range
  Encoder(probe.data(), ZENTROVA_TEMPLATE_SIZE);
  Encoder(bad.data(), ZENTROVA_TEMPLATE_SIZE);
  EXPECT_THROW(zentrova_tools::SearchGallery(probe, {probe, bad}, 2, 3), zentrova_tools::ToolError);
}

}  // namespace
}  // namespace zentrova_test
