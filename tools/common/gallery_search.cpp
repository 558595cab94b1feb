/*
 * Goes through the library twice: once for the search order, once for the scores. The two results
 * are joined by gallery index into one hit per template, from which the first match and the best
 * scores are taken.
 */
#include "gallery_search.h"

#include <algorithm>

#include "tool_error.h"
#include "zentrova/search.h"
#include "zentrova/template_fields.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

GallerySearch SearchGallery(const Template& probe, const std::vector<Template>& gallery, int level,
                            size_t top_k) {
  GallerySearch search;
  std::vector<uint8_t> packed;
  packed.reserve(gallery.size() * ZENTROVA_TEMPLATE_SIZE);
  // The library takes one block, in which template i starts at i * ZENTROVA_TEMPLATE_SIZE.
  for (const Template& t : gallery) packed.insert(packed.end(), t.begin(), t.end());
  std::vector<int32_t> order(gallery.size());
  search.order_result =
      GetSortedIndex(probe.data(), packed.data(), int32_t(gallery.size()), order.data());
  if (search.order_result == ZENTROVA_NO_MEMORY)
    throw ToolError("identify", "out of memory", kExitFailure);
  if (search.order_result != ZENTROVA_OK)
    throw ToolError("identify", std::string("the gallery cannot be ordered: ") +
                                    ZentrovaResultName(search.order_result));
  search.order.assign(order.begin(), order.end());

  // The library's search gives the answer and, asked for every score, runs
  // every comparison on all cores.
  std::vector<int32_t> scores(gallery.size());
  int32_t match_index = -1;
  const int32_t result = IdentifyFinger(probe.data(), packed.data(), int32_t(gallery.size()), level,
                                        0, &match_index, scores.data());
  if (result == ZENTROVA_NO_MEMORY) throw ToolError("identify", "out of memory", kExitFailure);
  // No match is a regular outcome and still leaves the scores to report.
  if (result != ZENTROVA_OK && result != ZENTROVA_NO_MATCH)
    throw ToolError("identify",
                    std::string("the probe cannot be searched for: ") + ZentrovaResultName(result));
  std::vector<GalleryHit> hits(gallery.size());
  for (size_t position = 0; position < hits.size(); ++position) {
    GalleryHit& hit = hits[position];
    hit.position = position;
    hit.index = search.order[position];
    // Scores lie in gallery order, so they are looked up by index, not by position.
    hit.score = scores[hit.index];
    hit.result = hit.score >= GetLevelThreshold(level) ? ZENTROVA_OK : ZENTROVA_NO_MATCH;
    if (int32_t(hit.index) == match_index) search.first_match = hit;
  }
  // Stability keeps equal scores in search order: 50, 70, 70 at positions 0, 1, 2 come out as
  // positions 1, 2, 0.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const GalleryHit& a, const GalleryHit& b) { return a.score > b.score; });
  // A top_k above the gallery's size gives all hits.
  hits.resize(std::min(top_k, hits.size()));
  search.best = std::move(hits);
  return search;
}

}  // namespace zentrova_tools
