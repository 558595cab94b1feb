/*
 * Takes two raw records through reading, preparation, comparison and calibration in one call,
 * stopping at the first that fails to read.
 */
#include "match/records/compare_records.h"

#include "match/records/calibrate_score.h"
#include "match/records/read_record.h"
#include "zentrova/zentrova.h"

namespace zentrova::records {

int CompareRecordBytes(const uint8_t* first, int first_length, const uint8_t* second,
                       int second_length, int32_t* score, RecordComparison* terms) {
  // A zero length passes here and is left to ReadRecord.
  if (first == nullptr || second == nullptr || score == nullptr || first_length < 0 ||
      second_length < 0)
    return ZENTROVA_INVALID;
  // Serves both records in turn: PrepareRecord copies what it keeps, so the second read may
  // overwrite it.
  RecordMinutiae minutiae;
  PreparedRecord a;
  PreparedRecord b;
  int result = ReadRecord(first, first_length, minutiae);
  if (result != ZENTROVA_OK) return result;
  PrepareRecord(minutiae, a);
  result = ReadRecord(second, second_length, minutiae);
  if (result != ZENTROVA_OK) return result;
  PrepareRecord(minutiae, b);
  const RecordComparison comparison = ComparePrepared(a, b);
  if (terms != nullptr) *terms = comparison;
  *score = CalibrateScore(comparison.raw);
  return ZENTROVA_OK;
}

}  // namespace zentrova::records
