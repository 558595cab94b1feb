// Exported comparison and search of whole-finger records.
#include "match/record_search.h"
#include "match/records/compare_records.h"
#include "zentrova/record.h"

namespace {

zentrova::records::RecordGallery* Gallery(ZentrovaRecordGallery* gallery) {
  return reinterpret_cast<zentrova::records::RecordGallery*>(gallery);
}
const zentrova::records::RecordGallery* Gallery(const ZentrovaRecordGallery* gallery) {
  return reinterpret_cast<const zentrova::records::RecordGallery*>(gallery);
}

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL CompareRecords(const uint8_t* first,
                                                             int32_t first_length,
                                                             const uint8_t* second,
                                                             int32_t second_length,
                                                             int32_t* score) {
  return zentrova::records::CompareRecordBytes(first, first_length, second, second_length, score,
                                               nullptr);
}

extern "C" ZENTROVA_API ZentrovaRecordGallery* ZENTROVA_CALL CreateRecordGallery(void) {
  return reinterpret_cast<ZentrovaRecordGallery*>(zentrova::records::NewRecordGallery());
}

extern "C" ZENTROVA_API void ZENTROVA_CALL DestroyRecordGallery(ZentrovaRecordGallery* gallery) {
  delete Gallery(gallery);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL AddRecordToGallery(ZentrovaRecordGallery* gallery,
                                                                 const uint8_t* record,
                                                                 int32_t length) {
  if (gallery == nullptr) return ZENTROVA_INVALID;
  return Gallery(gallery)->Add(record, length);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL
RecordGallerySize(const ZentrovaRecordGallery* gallery) {
  return gallery == nullptr ? 0 : Gallery(gallery)->size();
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL IdentifyRecordWith(
    ZentrovaSearch* search, const uint8_t* probe, int32_t probe_length,
    const ZentrovaRecordGallery* gallery, int32_t min_score, int32_t top, int32_t* indices,
    int32_t* scores, int32_t* found) {
  if (search == nullptr || gallery == nullptr) return ZENTROVA_INVALID;
  return zentrova::IdentifyRecord(*reinterpret_cast<zentrova::Search*>(search), probe,
                                  probe_length, *Gallery(gallery), min_score, top, indices, scores,
                                  found);
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL FindRecordDuplicatesWith(
    ZentrovaSearch* search, const ZentrovaRecordGallery* gallery, int32_t min_score,
    ZentrovaDuplicateCallback callback, void* user) {
  if (search == nullptr || gallery == nullptr) return ZENTROVA_INVALID;
  return zentrova::FindRecordDuplicates(*reinterpret_cast<zentrova::Search*>(search),
                                        *Gallery(gallery), min_score, callback, user);
}
