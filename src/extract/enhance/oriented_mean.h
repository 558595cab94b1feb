// The weighted mean of a pixel's neighbourhood along a ridge direction, with
// the direction kernels; code 127 (no direction) gives the plain 3 x 3 mean.
// Shared by the oriented smoothing stages, which call it over copies of their
// source rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "image/row_image.h"

namespace zentrova {

// The oriented mean at (x, y) of a width x height source given as row
// pointers (rows[i] is row i; only rows y - 6 .. y + 6 are read). Codes
// 0..119 use their kernel, cells outside the image left out of both the sum
// and the weight total; any other code gives the truncated mean of the 3 x 3
// neighbourhood clipped to the image.
uint8_t OrientedMean(const uint8_t* const* rows, int width, int height, int x, int y, int code);
uint8_t OrientedMean(const RowImage& source, int x, int y, int code);

// Marks a pixel that OrientedMeanRow leaves as it is.
inline constexpr uint8_t kKeepPixel = 0xFF;

// The oriented means of row y in one go: out[x] = OrientedMean(rows, width,
// height, x, y, codes[x]) for every x whose code is not kKeepPixel; the other
// pixels of out are not written; out must not be one of the rows. Runs of
// equal codes away from the border share their kernel set-up.
void OrientedMeanRow(const uint8_t* const* rows, int width, int height, int y, const uint8_t* codes,
                     uint8_t* out);

// The codes of one row for OrientedMeanRow, for an image of a given width:
// fill codes() for a row, then Write it.
class OrientedRow {
 public:
  static std::optional<OrientedRow> New(int width);
  uint8_t* codes() { return codes_.get(); }
  void Write(const uint8_t* const* rows, int height, int y, uint8_t* out);

 private:
  int width_ = 0;
  std::unique_ptr<uint8_t[]> codes_;
};

// The two ways OrientedMean computes a value, exposed so that they can be
// checked against each other. The interior form reads every cell unchecked
// and needs (x, y) at least 6 pixels from every edge; the clipped form works
// anywhere.
uint8_t OrientedMeanInterior(const uint8_t* const* rows, int x, int y, int code);
uint8_t OrientedMeanClipped(const uint8_t* const* rows, int width, int height, int x, int y,
                            int code);

}  // namespace zentrova
