// The command line's gallery search on the real pairs at the edge of a
// level's threshold: the boundary entry is the first match, and is marked
// as matching among the best scores, exactly when its score reaches the
// threshold. Skips without the data.
#include <gtest/gtest.h>

#include "../real_boundary_pairs.h"
#include "gallery_search.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

zentrova_tools::Template Extracted(const std::string& set, const std::string& name) {
  zentrova_tools::Template t(ZENTROVA_TEMPLATE_SIZE);
  auto image = zentrova_test::LoadPrint(set, name);
  EXPECT_TRUE(image.has_value()) << set << " " << name;
  if (image) {
    EXPECT_EQ(ExtractFeatures(image->pixels.data(), 280, 320, t.data()), ZENTROVA_OK);
  }
  return t;
}

TEST(RealPairBoundaryGallery, SearchGalleryDecidesAtTheThreshold) {
  ZENTROVA_REQUIRE_DATA();
  const zentrova_tools::Template other_a = Extracted("FVC2002_DB4_B", "101_1");
  const zentrova_tools::Template other_b = Extracted("FVC2002_DB1_B", "108_1");
  for (const zentrova_test::BoundaryPair& p : zentrova_test::kBoundaryPairs) {
    const bool matches = p.score >= zentrova_test::kThresholds[p.level];
    const zentrova_tools::Template probe = Extracted(p.first_set, p.first);
    const std::vector<zentrova_tools::Template> gallery = {
        other_a, Extracted(p.second_set, p.second), other_b};
    const zentrova_tools::GallerySearch search =
        zentrova_tools::SearchGallery(probe, gallery, p.level, gallery.size());
    ASSERT_EQ(search.first_match.has_value(), matches) << p.first << " " << p.second;
    if (matches) {
      EXPECT_EQ(search.first_match->index, 1u);
    }
    for (const zentrova_tools::GalleryHit& hit : search.best) {
      if (hit.index != 1) continue;
      EXPECT_EQ(hit.score, p.score);
      EXPECT_EQ(hit.result, matches ? ZENTROVA_OK : ZENTROVA_NO_MATCH) << p.first;
    }
  }
}

}  // namespace
