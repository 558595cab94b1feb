// Reads an ISO/IEC 19794-2:2005 or ANSI INCITS 378-2004 finger minutiae
// record of any image size and resolution, telling the two apart by their
// headers, into RecordMinutiae.
#pragma once

#include <cstdint>

#include "match/records/record_minutiae.h"

namespace zentrova::records {

// 1 with out filled, or one of the ZENTROVA_RECORD_* codes of
// zentrova/interop.h for a malformed record (out is then unspecified).
// A record must hold exactly one finger view; a resolution other than
// 500 dpi is scaled to 500 dpi; extended data is checked for its lengths and
// skipped.
int ReadRecord(const uint8_t* record, int length, RecordMinutiae& out);

}  // namespace zentrova::records
