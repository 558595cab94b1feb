/*
 * Builds images as one pixel block plus an array of row pointers, then copies, loads, stores and
 * fills them as a single flat run of width x height bytes. Heap images hold their block through a
 * shared pointer, so a batch carved from one block keeps it until the last of them is gone.
 * Workspace images hold plain pointers with no owner and end with the workspace's memory.
 */
#include "image/row_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace zentrova {

namespace {

// A block of `size` bytes, or nothing when memory runs out.
std::shared_ptr<uint8_t[]> NewPixelBlock(size_t size) {
  uint8_t* block = new (std::nothrow) uint8_t[size];
  if (block == nullptr) return nullptr;
  // The shared pointer allocates its own control block, which can throw even though the pixels
  // were obtained.
  try {
    return std::shared_ptr<uint8_t[]>(block);  // releases the block if it throws
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// After a false return the previous row array is already gone, so callers must drop or empty the
// image.
bool RowImage::Place(std::shared_ptr<uint8_t[]> pixels, int width, int height) {
  own_rows_.reset(new (std::nothrow) uint8_t*[static_cast<size_t>(height)]);
  if (!own_rows_) return false;
  PlaceRows(own_rows_.get(), pixels.get(), width, height);
  pixels_ = std::move(pixels);
  return true;
}

void RowImage::PlaceRows(uint8_t** rows, uint8_t* pixels, int width, int height) {
  // Row 2 of an image 280 wide starts at byte 560; widening y first keeps the product out of int
  // arithmetic.
  for (int y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * width;
  rows_ = rows;
  width_ = width;
  height_ = height;
}

std::optional<RowImage> NewRowImage(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  RowImage image;
  std::shared_ptr<uint8_t[]> pixels =
      NewPixelBlock(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (!pixels || !image.Place(std::move(pixels), width, height)) return std::nullopt;
  return image;
}

bool NewRowImages(std::span<RowImage* const> images, int width, int height) {
  const size_t size =
      static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  // Dividing checks that the whole batch fits in size_t without overflowing; the test for an empty
  // batch comes first because its size is the divisor.
  const bool fits = size > 0 && !images.empty() && size <= SIZE_MAX / images.size();
  std::shared_ptr<uint8_t[]> block = fits ? NewPixelBlock(size * images.size()) : nullptr;
  bool placed = block != nullptr;
  for (size_t i = 0; i < images.size() && placed; ++i) {
    // Each image points into its own part of the block and shares its owner.
    placed =
        images[i]->Place(std::shared_ptr<uint8_t[]>(block, block.get() + size * i), width, height);
  }
  // One failure empties every image, also those already placed and whatever they held before, so
  // the shared block is released on return.
  if (!placed)
    for (RowImage* image : images) *image = RowImage();
  return placed;
}

std::optional<RowImage> NewZeroRowImage(int width, int height) {
  std::optional<RowImage> image = NewRowImage(width, height);
  if (image) FillRowImage(*image, 0);
  return image;
}

std::optional<RowImage> NewRowImage(int width, int height, Workspace& workspace) {
  if (width <= 0 || height <= 0) return std::nullopt;
  uint8_t* const pixels = workspace.Take<uint8_t>(size_t(width) * size_t(height));
  uint8_t** const rows = workspace.Take<uint8_t*>(size_t(height));
  if (pixels == nullptr || rows == nullptr) return std::nullopt;
  RowImage image;
  // Shares no owner: the workspace keeps the pixels.
  image.pixels_ = std::shared_ptr<uint8_t[]>(std::shared_ptr<uint8_t[]>(), pixels);
  image.PlaceRows(rows, pixels, width, height);
  return image;
}

std::optional<RowImage> NewZeroRowImage(int width, int height, Workspace& workspace) {
  std::optional<RowImage> image = NewRowImage(width, height, workspace);
  if (image) FillRowImage(*image, 0);
  return image;
}

void FreeRowImage(RowImage& image) {
  image = RowImage();
}

void CopyRowImage(RowImage& destination, const RowImage& source) {
  // The length below comes from source alone, so a smaller destination would be overrun.
  assert(destination.width() == source.width() && destination.height() == source.height());
  std::memcpy(destination.data(), source.data(), size_t(source.width()) * source.height());
}

// The buffer must hold width x height bytes with no row padding and must not overlap the pixels.
void LoadRowImage(RowImage& image, const uint8_t* buffer) {
  std::memcpy(image.data(), buffer, size_t(image.width()) * image.height());
}

void StoreRowImage(uint8_t* buffer, const RowImage& image) {
  std::memcpy(buffer, image.data(), size_t(image.width()) * image.height());
}

void FillRowImage(RowImage& image, uint8_t value) {
  std::memset(image.data(), value, size_t(image.width()) * image.height());
}

}  // namespace zentrova
