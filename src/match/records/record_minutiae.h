// A finger minutiae record as the record matcher sees it: the minutiae of
// its one finger view, positions at 500 dpi, directions in binary angles
// (256 to the turn) in the standards' convention (counter-clockwise from the
// x axis, y downwards, pointing up the ridge of an ending).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zentrova::records {

// A record holds at most 255 minutiae (its count is one byte).
inline constexpr int kMaxRecordMinutiae = 255;

// Positions beyond this (at 500 dpi) are not taken: larger than any sensor.
inline constexpr int kMaxRecordExtent = 4096;

enum class MinutiaType : uint8_t { kOther = 0, kEnding = 1, kBifurcation = 2 };

struct RecordMinutia {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t angle = 0;    // binary angle 0..255
  uint8_t quality = 0;  // 0..100, 0 = not reported
  MinutiaType type = MinutiaType::kOther;
};

struct RecordMinutiae {
  int width = 0;  // image size at 500 dpi
  int height = 0;
  int count = 0;
  std::array<RecordMinutia, kMaxRecordMinutiae> minutiae{};
};

}  // namespace zentrova::records
