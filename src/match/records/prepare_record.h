// A record made ready for comparison: its minutiae (at most kMaxCompared, the
// best by quality), the local structure around each, and the area its
// minutiae cover. Preparing is done once per record; a comparison then only
// reads two prepared records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "match/records/record_minutiae.h"

namespace zentrova::records {

inline constexpr int kMaxCompared = 128;

// The local structure of a minutia: a square of kCells x kCells cells of
// kCellSize pixels centred on it and turned with its direction, times
// kDirectionBins bins of the neighbours' direction relative to its own. A bit
// is set where some neighbour lies near the cell with a direction in the bin.
inline constexpr int kCells = 8;
inline constexpr int kCellSize = 18;
inline constexpr int kDirectionBins = 4;

// Rows of the covered area, kAreaRow pixels each.
inline constexpr int kAreaRow = 8;
inline constexpr int kMaxAreaRows = kMaxRecordExtent / kAreaRow + 16;

struct PreparedRecord {
  int count = 0;
  std::array<int16_t, kMaxCompared> x{};
  std::array<int16_t, kMaxCompared> y{};
  std::array<uint8_t, kMaxCompared> angle{};
  std::array<uint8_t, kMaxCompared> quality{};
  // Per minutia: the neighbour bits, one word of kCells^2 cells per
  // direction bin, and the cells that lie inside the covered area.
  std::array<std::array<uint64_t, kDirectionBins>, kMaxCompared> code{};
  std::array<uint64_t, kMaxCompared> valid{};
  // Covered area: the convex hull of the minutiae, widened a little, as one
  // interval [left, right] per row of kAreaRow pixels from `top`.
  int top = 0;
  int rows = 0;
  std::array<int16_t, kMaxAreaRows> left{};
  std::array<int16_t, kMaxAreaRows> right{};

  bool Covers(int px, int py) const {
    if (py < top) return false;
    const int row = (py - top) / kAreaRow;
    return row < rows && px >= left[static_cast<size_t>(row)] &&
           px <= right[static_cast<size_t>(row)];
  }
};

void PrepareRecord(const RecordMinutiae& record, PreparedRecord& out);

// A total order of prepared records by their minutiae, which comparisons use
// to give every pair one orientation (so a with b is b with a, exactly).
// Negative, 0 or positive.
int OrderRecords(const PreparedRecord& a, const PreparedRecord& b);

}  // namespace zentrova::records
