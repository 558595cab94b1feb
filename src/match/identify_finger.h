// One-to-many search: the probe against a gallery in the search order, and
// every pair of a gallery against each other.
#pragma once

#include <cstdint>

#include "zentrova/search.h"

namespace zentrova {

// See IdentifyFinger in zentrova/search.h.
int32_t IdentifyFinger(const uint8_t* probe, const uint8_t* gallery, int32_t count, int32_t level,
                       int32_t threads, int32_t* matchIndex, int32_t* scores);

// See FindDuplicates in zentrova/search.h.
int32_t FindDuplicates(const uint8_t* gallery, int32_t count, int32_t level, int32_t threads,
                       ZentrovaDuplicateCallback callback, void* user);

}  // namespace zentrova
