#include "gallery_search.h"

#include <algorithm>

#include "parallel_work.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

GallerySearch SearchGallery(const Template& probe, const std::vector<Template>& gallery, int level,
                            size_t top_k) {
  GallerySearch search;
  std::vector<uint8_t> packed;
  packed.reserve(gallery.size() * ZENTROVA_TEMPLATE_SIZE);
  for (const Template& t : gallery) packed.insert(packed.end(), t.begin(), t.end());
  std::vector<int32_t> order(gallery.size());
  search.order_result =
      GetSortedIndex(probe.data(), packed.data(), int32_t(gallery.size()), order.data());
  if (search.order_result == ZENTROVA_NO_MEMORY)
    throw ToolError("identify", "out of memory", kExitFailure);
  if (search.order_result != ZENTROVA_OK)
    throw ToolError("identify", std::string("the gallery cannot be ordered: ") +
                                    ResultText(search.order_result));
  search.order.assign(order.begin(), order.end());

  std::vector<GalleryHit> hits(gallery.size());
  ParallelFor(gallery.size(), [&](size_t position) {
    GalleryHit& hit = hits[position];
    hit.position = position;
    hit.index = search.order[position];
    int32_t score = 0;
    hit.result = MatchFingerScore(probe.data(), gallery[hit.index].data(), level, &score);
    hit.score = score;
  });
  for (const GalleryHit& hit : hits)
    if (hit.result == ZENTROVA_OK) {
      search.first_match = hit;
      break;
    }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const GalleryHit& a, const GalleryHit& b) { return a.score > b.score; });
  hits.resize(std::min(top_k, hits.size()));
  search.best = std::move(hits);
  return search;
}

}  // namespace zentrova_tools
