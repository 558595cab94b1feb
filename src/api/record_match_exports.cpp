// Exported comparison and search of whole-finger records: the records are
// read here, the matcher works on their minutiae.
#include <memory>

#include "image/working_memory.h"
#include "interop/record_reader.h"
#include "match/search/record_search.h"
#include "match/records/calibrate_score.h"
#include "match/records/compare_prepared.h"
#include "zentrova/record.h"

namespace {

using zentrova::records::PreparedRecord;
using zentrova::records::RecordGallery;
using zentrova::records::RecordMinutiae;

// Reads whole-finger records into minutiae and then compares two of them, adds one to a gallery or
// searches a gallery. The public gallery and search types are opaque names for internal objects,
// and casts convert the pointers between the two. A gallery is created first, filled and searched,
// and destroyed last. Records are read into temporary memory that is freed when the call returns.
RecordGallery* Gallery(ZentrovaRecordGallery* gallery) {
  return reinterpret_cast<RecordGallery*>(gallery);
}
// The const form lets the size and search calls use a gallery without being able to change it.
const RecordGallery* Gallery(const ZentrovaRecordGallery* gallery) {
  return reinterpret_cast<const RecordGallery*>(gallery);
}

// A record's minutiae and its prepared form, off the stack (about 10 KB).
struct Prepared {
  // Filled by ReadRecord first; PrepareRecord then derives the other member from it.
  RecordMinutiae minutiae;
  PreparedRecord record;
};

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL CompareRecords(const uint8_t* first,
                                                             int32_t first_length,
                                                             const uint8_t* second,
                                                             int32_t second_length,
                                                             int32_t* score) {
  if (first == nullptr || second == nullptr || score == nullptr || first_length < 0 ||
      second_length < 0)
    return ZENTROVA_INVALID;
  // The two elements start uninitialised, so neither may be prepared until ReadRecord has
  // succeeded on it; the early returns below ensure that.
  const auto both = zentrova::NewUninitialisedArray<Prepared>(2);
  if (both == nullptr) return ZENTROVA_NO_MEMORY;
  int result = zentrova::records::ReadRecord(first, first_length, both[0].minutiae);
  if (result != ZENTROVA_OK) return result;
  // Read only after the first record succeeded, so when both are bad the caller gets the first
  // one's code.
  result = zentrova::records::ReadRecord(second, second_length, both[1].minutiae);
  if (result != ZENTROVA_OK) return result;
  zentrova::records::PrepareRecord(both[0].minutiae, both[0].record);
  zentrova::records::PrepareRecord(both[1].minutiae, both[1].record);
  // The raw value is not on the public scale; it goes through CalibrateScore before it reaches the
  // caller. On every error return score keeps its old value.
  const auto comparison = zentrova::records::ComparePrepared(both[0].record, both[1].record);
  *score = zentrova::records::CalibrateScore(comparison.raw);
  return ZENTROVA_OK;
}

// The caller owns the gallery and must give it back to DestroyRecordGallery, which uses the
// matching delete.
extern "C" ZENTROVA_API ZentrovaRecordGallery* ZENTROVA_CALL CreateRecordGallery(void) {
  return reinterpret_cast<ZentrovaRecordGallery*>(zentrova::records::NewRecordGallery());
}

extern "C" ZENTROVA_API void ZENTROVA_CALL DestroyRecordGallery(ZentrovaRecordGallery* gallery) {
  // The cast back to the internal type is what makes the right destructor run; deleting a null
  // gallery does nothing.
  delete Gallery(gallery);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL AddRecordToGallery(ZentrovaRecordGallery* gallery,
                                                                 const uint8_t* record,
                                                                 int32_t length) {
  if (gallery == nullptr || record == nullptr || length < 0) return ZENTROVA_INVALID;
  const auto minutiae = zentrova::NewUninitialisedArray<RecordMinutiae>(1);
  if (minutiae == nullptr) return ZENTROVA_NO_MEMORY;
  const int result = zentrova::records::ReadRecord(record, length, minutiae[0]);
  if (result != ZENTROVA_OK) return result;
  // The minutiae are freed as soon as this returns, so Add must not keep a reference to them. A
  // record that could not be read never gets this far and leaves the gallery unchanged.
  return Gallery(gallery)->Add(minutiae[0]);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL
RecordGallerySize(const ZentrovaRecordGallery* gallery) {
  // A null gallery counts as 0, so this value alone does not tell it from an empty one.
  return gallery == nullptr ? 0 : Gallery(gallery)->size();
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL
IdentifyRecordWith(ZentrovaSearch* search, const uint8_t* probe, int32_t probe_length,
                   const ZentrovaRecordGallery* gallery, int32_t min_score, int32_t top,
                   int32_t* indices, int32_t* scores, int32_t* found) {
  // A top of 0 is accepted. Of the pointers, scores alone is passed on without a null test here.
  if (search == nullptr || gallery == nullptr || probe == nullptr || probe_length < 0 ||
      indices == nullptr || found == nullptr || top < 0)
    return ZENTROVA_INVALID;
  const auto minutiae = zentrova::NewUninitialisedArray<RecordMinutiae>(1);
  if (minutiae == nullptr) return ZENTROVA_NO_MEMORY;
  const int result = zentrova::records::ReadRecord(probe, probe_length, minutiae[0]);
  if (result != ZENTROVA_OK) return result;
  // The probe's minutiae stay alive until the search returns, and the reader's errors were
  // returned before it started.
  return zentrova::IdentifyRecord(*reinterpret_cast<zentrova::Search*>(search), minutiae[0],
                                  *Gallery(gallery), min_score, top, indices, scores, found);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL
FindRecordDuplicatesWith(ZentrovaSearch* search, const ZentrovaRecordGallery* gallery,
                         int32_t min_score, ZentrovaDuplicateCallback callback, void* user) {
  // The callback is required, but user is handed on untouched and may be null.
  if (search == nullptr || gallery == nullptr || callback == nullptr) return ZENTROVA_INVALID;
  return zentrova::FindRecordDuplicates(*reinterpret_cast<zentrova::Search*>(search),
                                        *Gallery(gallery), min_score, callback, user);
}
