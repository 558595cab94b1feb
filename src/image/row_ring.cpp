#include "image/row_ring.h"

#include <algorithm>
#include <cstring>

namespace zentrova {

std::optional<RowRing> RowRing::New(const RowImage& source, int capacity, Workspace& workspace) {
  RowRing ring;
  ring.source_ = &source;
  ring.capacity_ = std::clamp(capacity, 1, source.height());
  const size_t width = static_cast<size_t>(source.width());
  ring.copies_ = workspace.Take<uint8_t>(width * ring.capacity_);
  ring.rows_ = workspace.TakeZeroed<const uint8_t*>(static_cast<size_t>(source.height()));
  if (!ring.copies_ || !ring.rows_) return std::nullopt;
  return ring;
}

void RowRing::FetchThrough(int last) {
  const size_t width = static_cast<size_t>(source_->width());
  for (; fetched_ <= last && fetched_ < source_->height(); ++fetched_) {
    uint8_t* slot = copies_ + width * static_cast<size_t>(fetched_ % capacity_);
    std::memcpy(slot, source_->Row(fetched_), width);
    rows_[fetched_] = slot;
  }
}

}  // namespace zentrova
