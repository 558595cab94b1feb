/*
 * Saves rows into reused slots as a pass advances; each row must be fetched before the pass
 * overwrites it.
 */
#include "image/row_ring.h"

#include <algorithm>
#include <cstring>

namespace zentrova {

std::optional<RowRing> RowRing::New(const RowImage& source, int capacity, Workspace& workspace) {
  RowRing ring;
  // Only the address is kept, so source must outlive the ring and stay where it is.
  ring.source_ = &source;
  std::optional<Plane<uint8_t>> copies = Plane<uint8_t>::New(
      source.width(), std::clamp(capacity, 1, source.height()), 0, 0, workspace, false);
  ring.rows_ = workspace.TakeZeroed<const uint8_t*>(static_cast<size_t>(source.height()));
  if (!copies || !ring.rows_) return std::nullopt;
  ring.copies_ = std::move(*copies);
  return ring;
}

void RowRing::FetchThrough(int last) {
  const size_t width = static_cast<size_t>(source_->width());
  for (; fetched_ <= last && fetched_ < source_->height(); ++fetched_) {
    // With a capacity of 3, row 3 takes the slot of row 0, and the pointer for row 0 then shows
    // row 3.
    uint8_t* slot = copies_.RingRow(fetched_);
    std::memcpy(slot, source_->Row(fetched_), width);
    rows_[fetched_] = slot;
  }
}

}  // namespace zentrova
