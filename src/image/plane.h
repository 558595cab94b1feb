// An image of T addressed by rows a stride apart, each row with a margin of
// elements before and after it that a window loop may read: the working type
// of the window engine (row copies, row sums, column sums and their rings).
// Planes live in workspace memory and move but never copy, so that no two of
// them write the same rows by accident. Row access is checked in sanitizer
// builds (ZENTROVA_CHECKED_ROWS) and costs nothing elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>

#include "image/workspace.h"

#if defined(ZENTROVA_CHECKED_ROWS)
// Stops at once: a row outside the plane would read or write another block.
#define ZENTROVA_CHECK_ROW(condition) \
  do {                                \
    if (!(condition)) std::abort();   \
  } while (false)
#else
#define ZENTROVA_CHECK_ROW(condition) \
  do {                                \
  } while (false)
#endif

namespace zentrova {

template <class T>
class Plane : WorkspaceView {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Plane() = default;
  Plane(Plane&& other) noexcept { *this = std::move(other); }
  Plane& operator=(Plane&& other) noexcept {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    before_ = std::exchange(other.before_, 0);
    stride_ = std::exchange(other.stride_, 0);
    origin_ = std::exchange(other.origin_, nullptr);
    return *this;
  }

  // width x height elements with `before` elements ahead of every row and
  // `after` behind it, rows before + width + after apart, in memory taken from
  // workspace; every element 0 when zeroed (margins included), else
  // indeterminate. Nothing when the workspace has no room or a size is
  // negative.
  static std::optional<Plane> New(int width, int height, int before, int after,
                                  Workspace& workspace, bool zeroed = true) {
    if (width < 0 || height < 0 || before < 0 || after < 0) return std::nullopt;
    Plane plane;
    plane.width_ = width;
    plane.height_ = height;
    plane.before_ = before;
    plane.stride_ = size_t(before) + size_t(width) + size_t(after);
    const size_t count = plane.stride_ * size_t(height);
    T* const block = zeroed ? workspace.TakeZeroed<T>(count) : workspace.Take<T>(count);
    if (!block && count > 0) return std::nullopt;
    plane.origin_ = block ? block + before : nullptr;
    return plane;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Elements from one row to the next.
  size_t stride() const { return stride_; }

  // Element 0 of row y; elements -before .. width + after - 1 of it may be read.
  T* Row(int y) {
    ZENTROVA_CHECK_ROW(y >= 0 && y < height_);
    return origin_ + size_t(y) * stride_;
  }
  const T* Row(int y) const {
    ZENTROVA_CHECK_ROW(y >= 0 && y < height_);
    return origin_ + size_t(y) * stride_;
  }
  // Row y of the plane used as a ring of its rows (y >= 0).
  T* RingRow(int y) { return Row(y % height_); }
  const T* RingRow(int y) const { return Row(y % height_); }

 private:
  int width_ = 0;
  int height_ = 0;
  int before_ = 0;
  size_t stride_ = 0;
  T* origin_ = nullptr;
};

}  // namespace zentrova
