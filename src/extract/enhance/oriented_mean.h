// The weighted mean of a pixel's neighbourhood along a ridge direction, with
// the direction kernels; code 127 (no direction) gives the plain 3 x 3 mean.
// Shared by the oriented smoothing stages, which call it over copies of their
// source rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "image/kernels/oriented_mean_kernels.h"
#include "image/plane.h"
#include "image/row_image.h"
#include "image/workspace.h"

namespace zentrova {

// The oriented mean at (x, y) of a width x height source given as row
// pointers (rows[i] is row i; only rows y - 6 .. y + 6 are read). Codes
// 0..119 use their kernel, cells outside the image left out of both the sum
// and the weight total; any other code gives the truncated mean of the 3 x 3
// neighbourhood clipped to the image.
uint8_t OrientedMean(const uint8_t* const* rows, int width, int height, int x, int y, int code);
uint8_t OrientedMean(const RowImage& source, int x, int y, int code);

// One pass of oriented means over an image in place, row by row: for
// y = 0, 1, 2, ... fill codes() with the codes of row y (kKeepPixel for a
// pixel to leave as it is) and call Write(y), which sets every other pixel x
// of row y to OrientedMean(image, x, y, codes[x]) of the image as it was when
// the pass began.
//
// The pass keeps copies of the rows a kernel can reach (y - 6 .. y + 6) one
// after another at a fixed pitch, each with zeros on both sides and zero rows
// above and below the image, so that every kernel cell sits at a fixed offset
// from its pixel and no cell needs a bounds check. Near the border the weight
// total is the kernel applied to a mask that is 1 inside the image and 0 past
// it, which leaves the cells past the image out of both the sum and the
// total. An image too wide for the fixed pitch is cut into strips of
// columns that fit it, each with copies of its own that take the columns
// next to the strip as their margin; an image too wide for kMaxStrips of
// them takes the clipped form instead.
class OrientedMeanPass : WorkspaceView {
 public:
  static std::optional<OrientedMeanPass> New(RowImage& image, Workspace& workspace);
  // Starts another pass over the image as it is now.
  void Restart() { fetched_ = 0; }
  uint8_t* codes() { return codes_; }
  void Write(int y);

 private:
  // Strips of columns for images wider than one fixed-pitch copy holds.
  static constexpr int kMaxStrips = 8;
  struct Strip {
    int first = 0;  // the strip's columns: first .. first + width - 1
    int width = 0;
    Plane<uint16_t> ring;
    Plane<uint16_t> inside;
  };
  bool TakeStrips(int width, int height, Workspace& workspace);
  void FetchThrough(int last);
  void CopyRow(int row, int slot);

  RowImage* image_ = nullptr;
  const kernels::OrientedMeanKernels* kernels_ = nullptr;
  int pitch_ = 0;
  int fetched_ = 0;  // rows -6 .. fetched_ - 7 have been copied
  uint8_t* codes_ = nullptr;
  // Row copies widened to 16 bits, every copy twice so that a window is
  // contiguous, and the mask rows: planes at the fixed pitch, the image's
  // columns after a margin of the kernels' reach.
  Plane<uint16_t> ring_;
  Plane<uint16_t> inside_;
  const uint16_t** rows_ = nullptr;  // rows -6 .. H + 5, for the clipped form
  int strips_ = 0;                   // 0: the whole row in ring_ and inside_
  Strip strip_[kMaxStrips];
};

// The two ways OrientedMean computes a value, exposed so that they can be
// checked against each other. The interior form reads every cell unchecked
// and needs (x, y) at least 6 pixels from every edge; the clipped form works
// anywhere.
uint8_t OrientedMeanInterior(const uint8_t* const* rows, int x, int y, int code);
uint8_t OrientedMeanClipped(const uint8_t* const* rows, int width, int height, int x, int y,
                            int code);

}  // namespace zentrova
