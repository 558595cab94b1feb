// One-to-many search of a probe template over a gallery, as the library's
// sequential search defines it: the gallery in the order GetSortedIndex
// gives, the first template in that order that matches at the level is the
// answer. Here every comparison runs (IdentifyFinger asked for every score,
// on all cores), so that the best scores can be reported too.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "template_files.h"

namespace zentrova_tools {

struct GalleryHit {
  size_t index = 0;     // in the gallery as given
  size_t position = 0;  // in the search order
  int score = 0;
  int result = 0;       // 1 when the score reaches the level's threshold, else -101
};

struct GallerySearch {
  int order_result = 0;                  // GetSortedIndex's result
  std::vector<size_t> order;             // gallery indices in search order
  std::optional<GalleryHit> first_match; // the sequential search's answer
  std::vector<GalleryHit> best;          // the top_k highest scores, best first
};

// Throws ToolError when the gallery cannot be ordered (a template's key or
// category out of range) or memory runs out.
GallerySearch SearchGallery(const Template& probe, const std::vector<Template>& gallery, int level,
                            size_t top_k);

}  // namespace zentrova_tools
