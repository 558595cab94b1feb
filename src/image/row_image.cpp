#include "image/row_image.h"

#include <cstring>
#include <new>

namespace zentrova {

std::optional<RowImage> NewRowImage(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  RowImage image;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  image.pixels_.reset(new (std::nothrow) uint8_t[size]);
  image.rows_.reset(new (std::nothrow) uint8_t*[static_cast<size_t>(height)]);
  if (!image.pixels_ || !image.rows_) return std::nullopt;
  for (int y = 0; y < height; ++y) image.rows_[y] = image.pixels_.get() + size_t(y) * width;
  image.width_ = width;
  image.height_ = height;
  return image;
}

std::optional<RowImage> NewZeroRowImage(int width, int height) {
  std::optional<RowImage> image = NewRowImage(width, height);
  if (image) FillRowImage(*image, 0);
  return image;
}

void FreeRowImage(RowImage& image) {
  image = RowImage();
}

void CopyRowImage(RowImage& destination, const RowImage& source) {
  assert(destination.width() == source.width() && destination.height() == source.height());
  std::memcpy(destination.data(), source.data(), size_t(source.width()) * source.height());
}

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
