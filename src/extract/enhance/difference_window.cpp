#include "extract/enhance/difference_window.h"

#include <algorithm>

#include "image/kernels/kernels.h"

namespace zentrova {

// Plane pointers go to the kernels as bare arrays, so both sides must agree on how many there are.
static_assert(kDifferenceTerms == kernels::kWindowTerms);

std::optional<DifferenceWindow> DifferenceWindow::New(int width, int height, int half,
                                                      Workspace& workspace) {
  DifferenceWindow window;
  window.kernels_ = &kernels::BestKernels().window;
  window.width_ = width;
  window.height_ = height;
  // A half beyond the longer side would add nothing, as the window already covers the image; a
  // negative one becomes 0.
  window.half_ = std::clamp(half, 0, std::max(width, height));
  window.reach_ = std::min(window.half_, width);
  // A row leaves the window 2h + 1 rows after it entered.
  window.ring_rows_ = std::clamp(2 * window.half_ + 2, 1, std::max(height, 1));
  // A column of the window holds at most 2h + 1 rows with terms.
  const int64_t column_rows =
      std::min<int64_t>(2 * int64_t{window.half_} + 1, std::max(height - 2, 0));
  const int reach = window.reach_;
  // A term is at most 2 x 255 = 510, so 128 rows fit (65280) and 129 do not (65790). In a tall
  // image half 63, with 127 rows, is thus the last to take 16 bits.
  if (2 * 255 * column_rows <= UINT16_MAX) {
    std::optional<Plane<uint16_t>> columns =
        Plane<uint16_t>::New(width, kDifferenceTerms, reach + 1, reach, workspace);
    if (!columns) return std::nullopt;
    window.narrow_ = std::move(*columns);
  } else {
    std::optional<Plane<uint32_t>> columns =
        Plane<uint32_t>::New(width, kDifferenceTerms, reach + 1, reach, workspace);
    if (!columns) return std::nullopt;
    window.wide_ = std::move(*columns);
  }
  // Border columns have no terms and stay zero in every ring row.
  std::optional<Plane<uint16_t>> terms =
      Plane<uint16_t>::New(width, kDifferenceTerms * window.ring_rows_, 0, 0, workspace);
  if (!terms) return std::nullopt;
  window.terms_ = std::move(*terms);
  return window;
}

std::array<uint16_t*, kDifferenceTerms> DifferenceWindow::RingRow(int y) {
  // With half 3 the ring has 8 rows: when row 8 enters at ring row 0, the leaving row 1 is still
  // whole at ring row 1.
  const int first = (y % ring_rows_) * kDifferenceTerms;
  return {terms_.Row(first), terms_.Row(first + 1), terms_.Row(first + 2), terms_.Row(first + 3)};
}

void DifferenceWindow::Enter(int y, int leaving, const uint8_t* const* rows) {
  // Images narrower than three pixels have no terms at all.
  if (width_ < 3) return;
  const std::array<uint16_t*, kDifferenceTerms> entering = RingRow(y);
  const uint8_t* const above = rows[y - 1];
  const uint8_t* const row = rows[y];
  const uint8_t* const below = rows[y + 1];
  // New makes just one of the two column planes, and a height above 0 tells which.
  const bool narrow = narrow_.height() > 0;
  // Adding and taking off in one kernel call saves a second pass over the columns; a leaving row
  // of -1 has no terms and so selects the plain entry.
  if (HasTerms(leaving)) {
    const std::array<uint16_t*, kDifferenceTerms> ring = RingRow(leaving);
    const std::array<const uint16_t*, kDifferenceTerms> off = {ring[0], ring[1], ring[2], ring[3]};
    if (narrow) {
      kernels_->enter_terms_leaving(entering.data(), NarrowColumns(0), Stride(), off.data(), above,
                                    row, below, width_);
    } else {
      kernels_->enter_terms_leaving_wide(entering.data(), WideColumns(0), Stride(), off.data(),
                                         above, row, below, width_);
    }
  } else if (narrow) {
    kernels_->enter_terms(entering.data(), NarrowColumns(0), Stride(), above, row, below, width_);
  } else {
    kernels_->enter_terms_wide(entering.data(), WideColumns(0), Stride(), above, row, below,
                               width_);
  }
}

// Only the last rows of an image, whose windows lose rows without gaining
// any.
void DifferenceWindow::Leave(int leaving) {
  const std::array<uint16_t*, kDifferenceTerms> ring = RingRow(leaving);
  for (int t = 0; t < kDifferenceTerms; ++t) {
    const uint16_t* const off = ring[size_t(t)];
    if (narrow_.height() > 0) {
      uint16_t* const columns = NarrowColumns(t);
      // Cannot fall below zero, because the terms taken off were added to this same column when
      // the row entered.
      for (int x = 0; x < width_; ++x) columns[x] = uint16_t(columns[x] - off[x]);
    } else {
      uint32_t* const columns = WideColumns(t);
      for (int x = 0; x < width_; ++x) columns[x] -= off[x];
    }
  }
}

void DifferenceWindow::MoveTo(int y, const uint8_t* const* rows) {
  const int entering = y + half_;
  const int leaving = y - half_ - 1;
  // Row 0 starts a pass afresh: the sums are cleared and the rows above the entering one are
  // added. With half 3, rows 1 and 2 go in here and row 3 just below; row 0 is a border row
  // without terms.
  if (y == 0) {
    for (int t = 0; t < kDifferenceTerms; ++t) {
      if (narrow_.height() > 0) {
        std::fill_n(NarrowColumns(t), width_, 0);
      } else {
        std::fill_n(WideColumns(t), width_, 0);
      }
    }
    for (int r = 0; r < half_; ++r)
      if (HasTerms(r)) Enter(r, -1, rows);
  }
  // When both rows have terms, the rows written since the leaving one entered
  // are fewer than the ring holds, so its terms are still there (and in
  // another ring row than the entering one).
  if (HasTerms(entering)) {
    // For height 10 and half 3, rows 1 to 8 have terms: up to y = 4 rows only enter, at y = 5 row
    // 8 enters as row 1 leaves, and from y = 6 rows only leave.
    Enter(entering, leaving, rows);
  } else if (HasTerms(leaving)) {
    Leave(leaving);
  }
}

int64_t DifferenceWindow::LargestSum() const {
  const int64_t span = 2 * int64_t{half_} + 1;
  // Border columns and rows hold no terms, hence the 2 taken off each side; half 3 in a large
  // image gives 510 x 49 = 24990.
  const int64_t columns = std::min<int64_t>(span, std::max(width_ - 2, 0));
  const int64_t rows = std::min<int64_t>(span, std::max(height_ - 2, 0));
  return 2 * 255 * columns * rows;
}

void DifferenceWindow::RowSums(const TermPlanes& sums) const {
  SpanSums(sums, 0, width_);
}

void DifferenceWindow::RowEnergies(const TermPlanes& energies) const {
  SpanEnergies(energies, 0, width_);
}

// The slides start from the window left of `from`, read from the column sums
// as they are, so a span gives the row's sums over its columns.
void DifferenceWindow::SpanSums(const TermPlanes& sums, int from, int to) const {
  if (from >= to) return;
  std::array<int32_t*, kDifferenceTerms> out;
  for (int t = 0; t < kDifferenceTerms; ++t) out[size_t(t)] = sums[size_t(t)] + from;
  if (narrow_.height() > 0) {
    kernels_->slide_terms_across(narrow_.Row(0) + from, Stride(), reach_, to - from, out.data());
  } else {
    kernels_->slide_terms_across_wide(wide_.Row(0) + from, Stride(), reach_, to - from, out.data());
  }
}

void DifferenceWindow::SpanEnergies(const TermPlanes& energies, int from, int to) const {
  if (from >= to) return;
  if (LargestSum() >= kernels::kDiagonalSumLimit) {
    SpanSums(energies, from, to);
    for (int t : {1, 3})
      for (int x = from; x < to; ++x) energies[t][x] = DiagonalEnergy(energies[t][x]);
    return;
  }
  std::array<int32_t*, kDifferenceTerms> out;
  for (int t = 0; t < kDifferenceTerms; ++t) out[size_t(t)] = energies[size_t(t)] + from;
  if (narrow_.height() > 0) {
    kernels_->slide_energies_across(narrow_.Row(0) + from, Stride(), reach_, to - from, out.data());
  } else {
    kernels_->slide_energies_across_wide(wide_.Row(0) + from, Stride(), reach_, to - from,
                                         out.data());
  }
}

}  // namespace zentrova
