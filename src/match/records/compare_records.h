// CompareRecords: two records in, one calibrated score out.
#pragma once

#include <cstdint>

#include "match/records/compare_prepared.h"

namespace zentrova::records {

// Reads and prepares both records and compares them: 1 with *score, or the
// code of the first malformed record (nothing written then).
int CompareRecordBytes(const uint8_t* first, int first_length, const uint8_t* second,
                       int second_length, int32_t* score, RecordComparison* terms);

}  // namespace zentrova::records
