// Records passed between the extraction stages. Layouts follow the fields the
// stages exchange; the template itself is written field by field by the driver.
#pragma once

#include <array>
#include <cstdint>

#include "image/orientation_codes.h"
#include "image/row_image.h"
#include "template/feature_template.h"

namespace zentrova {

// The blocks across the fixed image: 17 x 20.
inline constexpr int kBlockColumns = kImageWidth / kBlockSize;
inline constexpr int kBlockRows = kImageHeight / kBlockSize;
inline constexpr int kMaxSingularBlocks = kBlockColumns * kBlockRows;

// A block around which the block orientation field turns (front end).
struct SingularBlock {
  int16_t column = 0;
  int16_t row = 0;
  int16_t direction = 0;
  int16_t type = 0;  // non-zero while the block is not yet grouped
};

struct SingularBlockList {
  int count = 0;
  std::array<SingularBlock, kMaxSingularBlocks> blocks{};
};

// A singular point of the front end, in pixel coordinates.
struct SingularListPoint {
  int16_t x = 0;
  int16_t y = 0;
  int16_t direction = 0;  // 0..359, or -2 when no direction could be given
  int16_t type = 0;
};

struct SingularList {
  int count = 0;
  std::array<SingularListPoint, kMaxSingularBlocks> points{};
};

// Five groups of 18 bytes laid out like the first 18 bytes of the template
// header: bytes 0..3 unused, int16 count at byte 4, two (x, y, direction)
// int16 triples at bytes 6 and 12. Group 0 goes into the template.
inline constexpr int kSingularGroupSize = 18;
inline constexpr int kSingularGroups = 5;
struct SingularOutputArea {
  std::array<uint8_t, kSingularGroupSize * kSingularGroups> bytes{};
  uint8_t* Group(int index) { return bytes.data() + index * kSingularGroupSize; }
  const uint8_t* Group(int index) const { return bytes.data() + index * kSingularGroupSize; }
  // The points of a group: its count kept within 0..2, and entry `index`.
  int Count(int group) const {
    const int count = ReadInt16(Group(group), kSingularCountOffset);
    return count < 0 ? 0 : (count > kMaxSingularPoints ? kMaxSingularPoints : count);
  }
  TemplatePoint Point(int group, int index) const {
    const uint8_t* p = Group(group) + SingularPointOffset(index);
    return {ReadInt16(p, kPointX), ReadInt16(p, kPointY), ReadInt16(p, kPointDirection)};
  }
};

// One detected minutia, the same fields as a template minutia.
struct MinutiaEntry {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t deviation = 0;  // orientation deviation 0..255
  uint8_t kind = 0;       // bits 6-7 kind (0 ending, 1 bifurcation), bits 0-5 anisotropy
  int16_t direction = 0;  // 0..359, or a negative mark for an entry to be dropped
};

inline constexpr int kMaxListedMinutiae = 299;

struct MinutiaList {
  int count = 0;
  std::array<MinutiaEntry, kMaxListedMinutiae> entries{};
};

}  // namespace zentrova
