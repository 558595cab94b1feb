#include "extract/enhance/difference_window.h"

#include <algorithm>
#include <cstdlib>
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

// Adds (Sign +1) or subtracts (Sign -1) the difference terms of row y, one
// term at a time over the whole row.
template <int Sign>
void DifferenceWindow::AddRow(int y, const uint8_t* const* rows) {
  if (y < 1 || y > height_ - 2) return;
  const uint8_t* const above = rows[y - 1];
  const uint8_t* const row = rows[y];
  const uint8_t* const below = rows[y + 1];
  // The neighbours of pixel x are before[x + shift] and after[x - shift].
  const int width = width_;  // a local: the stores cannot change it
  const auto add = [&](int32_t* __restrict column, const uint8_t* __restrict before,
                       const uint8_t* __restrict after, int shift) {
    for (int x = 1; x < width - 1; ++x) {
      const int g = row[x];
      column[x] += Sign * (std::abs(g - before[x + shift]) + std::abs(g - after[x - shift]));
    }
  };
  add(Column(0), row, row, -1);
  add(Column(1), above, below, -1);
  add(Column(2), above, below, 0);
  add(Column(3), above, below, 1);
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  if (y == 0) {
    std::fill_n(columns_.get(), static_cast<size_t>(width_) * kDifferenceTerms, 0);
    for (int r = 0; r < half_; ++r) AddRow<1>(r, rows);
  }
  AddRow<1>(y + half_, rows);
  AddRow<-1>(y - half_ - 1, rows);
}

}  // namespace zentrova
