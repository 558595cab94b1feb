#include "image/row_ring.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentrova {

std::optional<RowRing> RowRing::New(const RowImage& image, int depth) {
  RowRing ring;
  ring.image_ = &image;
  ring.depth_ = std::clamp(depth, 1, image.height());
  ring.buffer_.reset(new (std::nothrow) uint8_t[size_t(ring.depth_) * size_t(image.width())]);
  ring.rows_.reset(new (std::nothrow) const uint8_t*[size_t(image.height())]());
  if (!ring.buffer_ || !ring.rows_) return std::nullopt;
  return ring;
}

void RowRing::CopyThrough(int last) {
  const int width = image_->width();
  last = std::min(last, image_->height() - 1);
  for (; next_ <= last; ++next_) {
    uint8_t* copy = buffer_.get() + size_t(next_ % depth_) * size_t(width);
    std::memcpy(copy, image_->Row(next_), size_t(width));
    rows_[next_] = copy;
  }
}

}  // namespace zentrova
