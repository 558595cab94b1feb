// A gallery of prepared records, in the order they were added, stored in
// blocks so that adding never moves a prepared record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "match/records/prepare_record.h"

namespace zentrova::records {

inline constexpr int kMaxGalleryRecords = 1 << 24;

class RecordGallery {
 public:
  // Prepares and appends a record's minutiae: its index, or a negative code.
  int32_t Add(const RecordMinutiae& minutiae) noexcept;
  int32_t size() const { return size_; }
  const PreparedRecord& at(int32_t index) const {
    return blocks_[static_cast<size_t>(index / kBlock)][static_cast<size_t>(index % kBlock)];
  }

 private:
  static constexpr int kBlock = 256;
  std::vector<std::unique_ptr<PreparedRecord[]>> blocks_;
  int32_t size_ = 0;
};

// A new gallery on the heap, or null when memory runs out.
RecordGallery* NewRecordGallery() noexcept;

}  // namespace zentrova::records
