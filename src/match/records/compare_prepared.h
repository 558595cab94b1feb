// Compares two prepared records: the similarity of every pair of local
// structures, the best few pairs as seeds of a rigid alignment each, and for
// each alignment the minutiae that pair up one to one; the alignment with
// the most support gives the terms of the score.
#pragma once

#include <cstdint>

#include "match/records/prepare_record.h"

namespace zentrova::records {

// The terms a score is made of, kept so that a caller (a test, the
// evaluation) can see why a pair scored as it did.
struct RecordComparison {
  int matched = 0;    // minutiae paired under the best alignment
  int support = 0;    // their summed weight (local similarity included), 256 per pair at most
  int covered_a = 0;  // minutiae of the first record inside the second's area, aligned
  int covered_b = 0;  // and of the second inside the first's
  int raw = 0;        // the uncalibrated score, 0..kMaxRawScore
};

inline constexpr int kMaxRawScore = 1 << 20;

// Compares a with b. The answer is the same for (a, b) and (b, a): the pair
// is taken in the order OrderRecords gives.
RecordComparison ComparePrepared(const PreparedRecord& a, const PreparedRecord& b);

}  // namespace zentrova::records
