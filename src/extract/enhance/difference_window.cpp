#include "extract/enhance/difference_window.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentrova {

std::optional<RowRing> RowRing::New(const RowImage& source, int capacity) {
  RowRing ring;
  ring.source_ = &source;
  ring.capacity_ = std::clamp(capacity, 1, source.height());
  const size_t width = static_cast<size_t>(source.width());
  ring.copies_.reset(new (std::nothrow) uint8_t[width * ring.capacity_]);
  ring.rows_.reset(new (std::nothrow) const uint8_t*[static_cast<size_t>(source.height())]());
  if (!ring.copies_ || !ring.rows_) return std::nullopt;
  return ring;
}

void RowRing::FetchThrough(int last) {
  const size_t width = static_cast<size_t>(source_->width());
  for (; fetched_ <= last && fetched_ < source_->height(); ++fetched_) {
    uint8_t* slot = copies_.get() + width * static_cast<size_t>(fetched_ % capacity_);
    std::memcpy(slot, source_->Row(fetched_), width);
    rows_[fetched_] = slot;
  }
}

std::optional<DifferenceWindow> DifferenceWindow::New(int width, int height, int half) {
  DifferenceWindow window;
  window.width_ = width;
  window.height_ = height;
  window.half_ = half;
  window.columns_.reset(new (std::nothrow)
                            int32_t[static_cast<size_t>(width) * kDifferenceTerms]());
  if (!window.columns_) return std::nullopt;
  return window;
}

void DifferenceWindow::AddRow(int y, const uint8_t* const* rows, int sign) {
  if (y < 1 || y > height_ - 2) return;
  const uint8_t* above = rows[y - 1];
  const uint8_t* row = rows[y];
  const uint8_t* below = rows[y + 1];
  for (int x = 1; x < width_ - 1; ++x) {
    const DifferenceSums d = PixelDifferences(above, row, below, x);
    int32_t* column = columns_.get() + x * kDifferenceTerms;
    for (int t = 0; t < kDifferenceTerms; ++t) column[t] += sign * d[t];
  }
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  if (y == 0) {
    std::fill_n(columns_.get(), static_cast<size_t>(width_) * kDifferenceTerms, 0);
    for (int r = 0; r < half_; ++r) AddRow(r, rows, 1);
  }
  AddRow(y + half_, rows, 1);
  AddRow(y - half_ - 1, rows, -1);
}

}  // namespace zentrova
