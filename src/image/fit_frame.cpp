#include "image/fit_frame.h"

#include <algorithm>
#include <cstring>

#include "image/working_memory.h"

namespace zentrova {

namespace {

// The offset of the frame along one side: centred crop or centred padding.
int CentredOffset(int side, int frame_side) {
  return side >= frame_side ? (side - frame_side) / 2 : -((frame_side - side) / 2);
}

// The frame's offset along one side so that it is centred on `centre`, kept
// inside the image; sides shorter than the frame are padded evenly.
int OffsetAround(int centre, int side, int frame_side) {
  if (side <= frame_side) return CentredOffset(side, frame_side);
  return std::clamp(centre - frame_side / 2, 0, side - frame_side);
}

// The part of source pixel `index` (covering [index * 500, (index + 1) * 500)
// in units of 1/500 source pixel) inside [lo, hi).
int Overlap(int index, int lo, int hi) {
  return std::min(hi, (index + 1) * kFrameDpi) - std::max(lo, index * kFrameDpi);
}

}  // namespace

FrameWindow CentredWindow(int width, int height, int frame_width, int frame_height) {
  return {CentredOffset(width, frame_width), CentredOffset(height, frame_height)};
}

FrameWindow FingerWindow(const uint8_t* pixels, int width, int height, int frame_width,
                         int frame_height) {
  int64_t total = 0;
  for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i) total += pixels[i];
  const int mean = int(total / (int64_t(width) * height));
  int64_t weight = 0, sum_x = 0, sum_y = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + int64_t(y) * width;
    int64_t row_weight = 0;
    for (int x = 0; x < width; ++x) {
      const int darkness = mean - row[x];
      if (darkness <= 0) continue;
      row_weight += darkness;
      sum_x += int64_t(darkness) * x;
    }
    weight += row_weight;
    sum_y += row_weight * y;
  }
  if (weight == 0) return CentredWindow(width, height, frame_width, frame_height);
  return {OffsetAround(int(sum_x / weight), width, frame_width),
          OffsetAround(int(sum_y / weight), height, frame_height)};
}

void CopyWindow(const uint8_t* pixels, int width, int height, FrameWindow window, uint8_t* frame,
                int frame_width, int frame_height) {
  std::memset(frame, 255, size_t(frame_width) * size_t(frame_height));
  // The columns of the frame that fall inside the image.
  const int x0 = std::max(0, -window.left);
  const int x1 = std::min(frame_width, width - window.left);
  if (x1 <= x0) return;
  for (int y = 0; y < frame_height; ++y) {
    const int sy = window.top + y;
    if (sy < 0 || sy >= height) continue;
    std::memcpy(frame + size_t(y) * frame_width + x0,
                pixels + size_t(sy) * width + (window.left + x0), size_t(x1 - x0));
  }
}

int ResampledSide(int side, int dpi) {
  if (side <= 0 || side > kMaxSourceSide || dpi < kMinSourceDpi || dpi > kMaxSourceDpi) return 0;
  const int64_t resampled = std::max<int64_t>(1, (int64_t(side) * kFrameDpi + dpi / 2) / dpi);
  return resampled > kMaxSourceSide ? 0 : int(resampled);
}

// Output pixel o covers [o * dpi, (o + 1) * dpi) in units of 1/500 source
// pixel, clipped to the image; it is the weighted mean of the source pixels
// it overlaps. Rows are filtered first into 32-bit sums (at most 255 x dpi),
// then columns into 64-bit sums over the filtered rows.
bool ResampleTo500Dpi(const uint8_t* pixels, int width, int height, int dpi_x, int dpi_y,
                      uint8_t* out) {
  const int out_width = ResampledSide(width, dpi_x);
  const int out_height = ResampledSide(height, dpi_y);
  if (out_width == 0 || out_height == 0) return false;
  auto rows = NewUninitialisedArray<uint32_t>(size_t(height) * size_t(out_width));
  auto column_weight = NewUninitialisedArray<uint32_t>(size_t(out_width));
  auto accumulated = NewUninitialisedArray<uint64_t>(size_t(out_width));
  if (!rows || !column_weight || !accumulated) return false;

  const int x_end = width * kFrameDpi;
  for (int ox = 0; ox < out_width; ++ox)
    column_weight[ox] = uint32_t(std::min(x_end, (ox + 1) * dpi_x) - ox * dpi_x);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * width;
    uint32_t* sums = &rows[size_t(y) * out_width];
    for (int ox = 0; ox < out_width; ++ox) {
      const int lo = ox * dpi_x, hi = std::min(x_end, (ox + 1) * dpi_x);
      uint32_t sum = 0;
      for (int sx = lo / kFrameDpi; sx * kFrameDpi < hi; ++sx)
        sum += uint32_t(Overlap(sx, lo, hi)) * row[sx];
      sums[ox] = sum;
    }
  }

  const int y_end = height * kFrameDpi;
  for (int oy = 0; oy < out_height; ++oy) {
    const int lo = oy * dpi_y, hi = std::min(y_end, (oy + 1) * dpi_y);
    std::fill_n(accumulated.get(), out_width, uint64_t{0});
    for (int sy = lo / kFrameDpi; sy * kFrameDpi < hi; ++sy) {
      const uint64_t weight = uint64_t(Overlap(sy, lo, hi));
      const uint32_t* sums = &rows[size_t(sy) * out_width];
      for (int ox = 0; ox < out_width; ++ox) accumulated[ox] += weight * sums[ox];
    }
    const uint64_t row_weight = uint64_t(hi - lo);
    uint8_t* target = out + size_t(oy) * out_width;
    for (int ox = 0; ox < out_width; ++ox) {
      const uint64_t total = row_weight * column_weight[ox];
      target[ox] = uint8_t((accumulated[ox] + total / 2) / total);
    }
  }
  return true;
}

}  // namespace zentrova
