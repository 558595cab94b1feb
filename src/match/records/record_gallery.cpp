/*
 * Appends prepared records to fixed-size blocks, allocating one when the next index starts a
 * block, and reports exhausted memory by code or null.
 */
#include "match/records/record_gallery.h"

#include <new>

#include "image/working_memory.h"
#include "zentrova/record.h"

namespace zentrova::records {

int32_t RecordGallery::Add(const RecordMinutiae& minutiae) noexcept {
  if (size_ >= kMaxGalleryRecords) return ZENTROVA_GALLERY_FULL;
  if (size_ % kBlock == 0) {
    std::unique_ptr<PreparedRecord[]> block = NewWorkingArray<PreparedRecord>(kBlock);
    if (block == nullptr) return ZENTROVA_NO_MEMORY;
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return ZENTROVA_NO_MEMORY;
    }
  }
  // Index 300 lands in block 1, slot 44.
  PrepareRecord(minutiae,
                blocks_[static_cast<size_t>(size_ / kBlock)][static_cast<size_t>(size_ % kBlock)]);
  // Advanced only here, so a failed Add leaves the size unchanged and a retry allocates again.
  return size_++;
}

RecordGallery* NewRecordGallery() noexcept {
  if (!WorkingMemoryGranted(sizeof(RecordGallery))) return nullptr;
  return new (std::nothrow) RecordGallery();
}

}  // namespace zentrova::records
