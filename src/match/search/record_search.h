// Record galleries searched on a search object's threads: ranked candidates
// for a probe record, and every pair of a gallery above a score.
#pragma once

#include <cstdint>

#include "match/records/record_gallery.h"
#include "match/search/search.h"
#include "zentrova/search.h"

namespace zentrova {

// See IdentifyRecordWith in zentrova/record.h.
int32_t IdentifyRecord(Search& search, const records::RecordMinutiae& probe,
                       const records::RecordGallery& gallery, int32_t min_score, int32_t top,
                       int32_t* indices, int32_t* scores, int32_t* found) noexcept;

// See FindRecordDuplicatesWith in zentrova/record.h.
int32_t FindRecordDuplicates(Search& search, const records::RecordGallery& gallery,
                             int32_t min_score, ZentrovaDuplicateCallback callback,
                             void* user) noexcept;

}  // namespace zentrova
