// An 8-bit image addressed row by row, the working image type of the whole
// extraction pipeline. Pixels live in one contiguous block behind an array of
// row pointers; the image owns both. Copies are explicit (CopyRowImage) so
// that a 90 KB buffer is never duplicated by accident; moves are cheap.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "image/workspace.h"

namespace zentrova {

// The image size fixed by the capture path.
inline constexpr int kImageWidth = 280;
inline constexpr int kImageHeight = 320;

class RowImage {
 public:
  RowImage() = default;
  // A moved-from image is empty.
  RowImage(RowImage&& other) noexcept { *this = std::move(other); }
  RowImage& operator=(RowImage&& other) noexcept {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    own_rows_ = std::move(other.own_rows_);
    rows_ = std::exchange(other.rows_, nullptr);
    return *this;
  }
  RowImage(const RowImage&) = delete;
  RowImage& operator=(const RowImage&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_ == nullptr; }

  uint8_t* Row(int y) {
    assert(y >= 0 && y < height_);
    return rows_[y];
  }
  const uint8_t* Row(int y) const {
    assert(y >= 0 && y < height_);
    return rows_[y];
  }
  uint8_t& At(int x, int y) {
    assert(x >= 0 && x < width_);
    return Row(y)[x];
  }
  uint8_t At(int x, int y) const {
    assert(x >= 0 && x < width_);
    return Row(y)[x];
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // All pixels, row after row without padding.
  uint8_t* data() { return pixels_.get(); }
  const uint8_t* data() const { return pixels_.get(); }
  // The row-pointer array (height() entries).
  uint8_t* const* rows() const { return rows_; }

 private:
  friend std::optional<RowImage> NewRowImage(int, int);
  friend bool NewRowImages(std::span<RowImage* const>, int, int);
  friend std::optional<RowImage> NewRowImage(int, int, Workspace&);
  // Lays out rows over the pixels; false when the row pointers cannot be had.
  bool Place(std::shared_ptr<uint8_t[]> pixels, int width, int height);
  void PlaceRows(uint8_t** rows, uint8_t* pixels, int width, int height);

  int width_ = 0;
  int height_ = 0;
  // The image's own pixels; images made together share one allocation, which
  // lives as long as any of them.
  // An image in a workspace owns neither: both stay the workspace's.
  std::shared_ptr<uint8_t[]> pixels_;
  std::unique_ptr<uint8_t*[]> own_rows_;
  uint8_t** rows_ = nullptr;
};

// A new W x H image with uninitialised pixels, or nothing when memory runs
// out (then nothing stays allocated). W and H must be positive.
std::optional<RowImage> NewRowImage(int width, int height);
// Makes every image W x H with uninitialised pixels, all in one allocation
// (several images per call then cost one allocation, and memory the call
// gives back is reused by the next instead of being handed back to the
// system); false, with every image left empty, when memory runs out.
bool NewRowImages(std::span<RowImage* const> images, int width, int height);
// As NewRowImage, every pixel 0.
std::optional<RowImage> NewZeroRowImage(int width, int height);
// As NewRowImage and NewZeroRowImage, pixels and row pointers taken from
// workspace (the image is valid until its workspace scope ends); nothing when
// the workspace has no room.
std::optional<RowImage> NewRowImage(int width, int height, Workspace& workspace);
std::optional<RowImage> NewZeroRowImage(int width, int height, Workspace& workspace);
// Releases the image's memory; the image becomes empty. No effect on an
// empty image.
void FreeRowImage(RowImage& image);
// Copies every pixel of source into destination (same size).
void CopyRowImage(RowImage& destination, const RowImage& source);
// Copies a flat W x H buffer into the image / the image out into one.
void LoadRowImage(RowImage& image, const uint8_t* buffer);
void StoreRowImage(uint8_t* buffer, const RowImage& image);
// Sets every pixel to value.
void FillRowImage(RowImage& image, uint8_t value);

// A cell map of 16 x 16 pixel blocks, stored like an image.
using BlockMap = RowImage;

}  // namespace zentrova
