// Sliding window sums of the four difference terms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "extract/enhance/difference_orientation.h"
#include "image/plane.h"
#include "image/row_image.h"
#include "image/row_ring.h"
#include "image/workspace.h"

namespace zentrova {
namespace kernels {
struct WindowKernels;
}

// Sums of the difference terms over a (2h+1) x (2h+1) window clipped to the
// image, kept as four running sums per column and slid down row by row, so
// the cost per pixel does not depend on the window size: the window engine's
// wide scheme (image/window_sums.h) over four planes of terms. Pixels on the
// image border have no terms of their own. Each row's terms are worked out
// once, when the row enters the window, and kept in a ring until it leaves.
// Terms and column sums are kept one plane per term, so that every step runs
// over a whole row of one quantity. Column sums take 16 bits wherever a
// column of the window cannot sum past 65535 (the usual windows), else 32.
class DifferenceWindow : WorkspaceView {
 public:
  // Memory taken from workspace; none when it has no room.
  static std::optional<DifferenceWindow> New(int width, int height, int half, Workspace& workspace);

  // Centres the window on row y. Call for y = 0, 1, 2, ... in order; rows
  // y+h-1 .. y+h+1 (rows 0 .. h+1 when y is 0) of the image before the
  // pass must be readable in rows.
  void MoveTo(int y, const uint8_t* const* rows);

  // Writes sums[t][x], x = 0 .. W-1, the window sum of term t of the window
  // centred on (x, y) of the current row.
  void RowSums(const TermPlanes& sums) const;
  // As RowSums, with the energies of the sums (WindowEnergies) in their
  // place: the diagonal sums scaled as they are written.
  void RowEnergies(const TermPlanes& energies) const;
  // RowSums and RowEnergies for x = from .. to - 1 only (0 <= from <= to <=
  // W); the other columns of the planes are left as they are.
  void SpanSums(const TermPlanes& sums, int from, int to) const;
  void SpanEnergies(const TermPlanes& energies, int from, int to) const;

  // No window sum exceeds this: 2 x 255 for every pixel with terms that a
  // window can hold.
  int64_t LargestSum() const;

 private:
  bool HasTerms(int y) const { return y >= 1 && y <= height_ - 2; }
  // The term planes of row y in the ring: ring rows 4 (y mod ring rows) + t.
  std::array<uint16_t*, kDifferenceTerms> RingRow(int y);
  // Works out the terms of row y into the ring and adds them to the column
  // sums, taking off those of row `leaving` if it has terms.
  void Enter(int y, int leaving, const uint8_t* const* rows);
  // Takes the terms of row `leaving` off the column sums.
  void Leave(int leaving);
  // Plane t of the column sums, at the image's column 0.
  uint16_t* NarrowColumns(int t) { return narrow_.Row(t); }
  uint32_t* WideColumns(int t) { return wide_.Row(t); }
  // Planes apart, in columns.
  int Stride() const { return int(narrow_.height() > 0 ? narrow_.stride() : wide_.stride()); }

  const kernels::WindowKernels* kernels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int half_ = 0;
  int reach_ = 0;  // half clipped to the width: columns added beside the image
  int ring_rows_ = 1;
  // The column sums of every term, one plane row per term, with reach + 1
  // columns of zeros before them and reach columns after; one of the two is
  // allocated.
  Plane<uint16_t> narrow_;
  Plane<uint32_t> wide_;
  Plane<uint16_t> terms_;  // ring of the terms of the rows in the window
};

}  // namespace zentrova
