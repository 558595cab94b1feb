// Primitives shared by the stages that walk the thinned ridge skeleton: the
// crossing number of a pixel, the single step of a ridge trace, the digital
// straight line between two pixels and the trail of pixels a trace whitens.
//
// Skeleton convention: 0 is a ridge pixel (black), any other value is
// background (white, 255 in practice). Stages whiten the pixels they trace so
// that a trace never turns back, and paint them black again before returning.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "image/integer_math.h"
#include "image/kernels/kernels.h"
#include "image/row_image.h"

namespace zentrova {

inline constexpr uint8_t kSkeletonRidge = 0;
inline constexpr uint8_t kSkeletonWhite = 255;

struct SkeletonPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(SkeletonPoint, SkeletonPoint) = default;
};

// Whether p lies off the outermost rows and columns, where its whole
// neighbourhood is inside the image.
inline bool IsOffTheBorder(const RowImage& image, SkeletonPoint p) {
  return p.x >= 1 && p.y >= 1 && p.x <= image.width() - 2 && p.y <= image.height() - 2;
}

// Bit k set where neighbour k of the ring N, NE, E, SE, S, SW, W, NW of
// (x, y) is black. The pixel must not lie on the outermost rows or columns.
inline unsigned NeighbourRing(const RowImage& skeleton, int x, int y) {
  assert(IsOffTheBorder(skeleton, {x, y}));
  const uint8_t* above = skeleton.Row(y - 1) + x;
  const uint8_t* row = skeleton.Row(y) + x;
  const uint8_t* below = skeleton.Row(y + 1) + x;
  return unsigned(above[0] == kSkeletonRidge) | unsigned(above[1] == kSkeletonRidge) << 1 |
         unsigned(row[1] == kSkeletonRidge) << 2 | unsigned(below[1] == kSkeletonRidge) << 3 |
         unsigned(below[0] == kSkeletonRidge) << 4 | unsigned(below[-1] == kSkeletonRidge) << 5 |
         unsigned(row[-1] == kSkeletonRidge) << 6 | unsigned(above[-1] == kSkeletonRidge) << 7;
}

// For each ring of NeighbourRing, the white-to-black transitions around it
// (its black neighbours whose predecessor on the ring is white) in the low
// four bits, and the ring position of TraceStep's first black neighbour in
// the order N, E, S, W, NE, SE, SW, NW in the high four (8 for none).
inline constexpr auto kRingTable = [] {
  std::array<uint8_t, 256> table{};
  constexpr int kPriority[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  for (unsigned ring = 0; ring < 256; ++ring) {
    int crossings = 0;
    for (int k = 0; k < 8; ++k)
      crossings += (ring >> k & 1) != 0 && (ring >> ((k + 7) & 7) & 1) == 0 ? 1 : 0;
    int first = 8;
    for (int k : kPriority) {
      if ((ring >> k & 1) != 0) {
        first = k;
        break;
      }
    }
    table[ring] = uint8_t(crossings | first << 4);
  }
  return table;
}();

inline int RingCrossings(unsigned ring) {
  return kRingTable[ring] & 0x0F;
}

// -1 for a white pixel; otherwise the number of white-to-black transitions
// around the ring N, NE, E, SE, S, SW, W, NW (and back to N): 1 at a ridge
// ending, 2 inside a line, 3 at a bifurcation. The pixel must not lie on the
// outermost rows or columns. Inline: the minutia scans call it at every pixel.
inline int CrossingNumber(const RowImage& skeleton, int x, int y) {
  assert(IsOffTheBorder(skeleton, {x, y}));
  static_assert(kSkeletonRidge == kernels::kRidgePixel);
  if (skeleton.At(x, y) != kSkeletonRidge) return -1;
  return RingCrossings(NeighbourRing(skeleton, x, y));
}

// The widest run of pixels RowCrossingMask works out in one call.
inline constexpr int kCrossingRun = kernels::kCrossingMaskRun;

// Bit i is set when pixel first + i of row y (last - first < kCrossingRun)
// is black and its crossing number n has (n | ignored) == wanted: wanted 1
// finds endings, wanted 3 with ignored 2 endings and bifurcations. Sixteen
// pixels are worked out side by side without a branch, so that scans for the
// few minutiae do not stall on every ridge pixel they pass. Row and columns
// must lie off the outermost rows and columns. Inline: the scans call it for
// short runs, many times per row.
inline uint64_t RowCrossingMask(const RowImage& skeleton, int y, int first, int last,
                                uint8_t wanted, uint8_t ignored) {
  assert(last - first < kCrossingRun);
  assert(IsOffTheBorder(skeleton, {first, y}) && IsOffTheBorder(skeleton, {last, y}));
  return kernels::BestKernels().point.crossing_mask(
      skeleton.Row(y - 1) + first, skeleton.Row(y) + first, skeleton.Row(y + 1) + first,
      last - first + 1, wanted, ignored);
}

// Moves the position to its first black neighbour in the order N, E, S, W,
// NE, SE, SW, NW; leaves it where it is when no neighbour is black. The
// position must not lie on the outermost rows or columns.
void TraceStep(const RowImage& skeleton, SkeletonPoint& position);

// TraceStep for a position whose neighbours are given by their ring
// (NeighbourRing): the first black one in the order N, E, S, W, NE, SE, SW, NW.
inline void StepAlongRing(unsigned ring, SkeletonPoint& position) {
  // Offsets of the ring positions N, NE, E, SE, S, SW, W, NW, and none, x in
  // the low byte and y + 1 in the next.
  static constexpr uint16_t kRingSteps[9] = {0x0000, 0x0001, 0x0101, 0x0201, 0x0200,
                                             0x02FF, 0x01FF, 0x00FF, 0x0100};
  const unsigned step = kRingSteps[kRingTable[ring] >> 4];
  position = {position.x + int8_t(step & 0xFF), position.y + int(step >> 8) - 1};
}

// The digital straight line from one point towards another, one pixel of the
// longer axis per step. The shorter-axis coordinate follows an accumulator in
// hundredths and always moves towards the target.
class DigitalLine {
 public:
  DigitalLine(SkeletonPoint from, SkeletonPoint to);
  // Steps from the first point to the second (the longer-axis difference).
  int length() const { return length_; }
  SkeletonPoint position() const { return position_; }
  void Advance();

 private:
  SkeletonPoint position_;
  bool horizontal_ = true;  // true when x is the longer axis
  int major_step_ = 0;      // +1 or -1 along the longer axis
  int increment_ = 0;       // hundredths of the shorter axis per step
  int accumulator_ = 0;
  int length_ = 0;
};

// 1 when no black pixel lies strictly between the two points on their
// digital straight line, else 0.
int LineIsClear(const RowImage& skeleton, SkeletonPoint from, SkeletonPoint to);

// Pixels whitened by a trace, in the order they were whitened.
class PixelTrail {
 public:
  static constexpr int kCapacity = 64;

  int size() const { return count_; }
  void Add(SkeletonPoint p) {
    assert(count_ < kCapacity);
    if (count_ < kCapacity) pixels_[count_++] = p;
  }
  void Whiten(RowImage& skeleton, SkeletonPoint p) {
    skeleton.At(p.x, p.y) = kSkeletonWhite;
    Add(p);
  }
  // Paints every recorded pixel black and empties the trail.
  void Blacken(RowImage& skeleton) {
    for (int i = 0; i < count_; ++i) skeleton.At(pixels_[i].x, pixels_[i].y) = kSkeletonRidge;
    count_ = 0;
  }

 private:
  std::array<SkeletonPoint, kCapacity> pixels_{};
  int count_ = 0;
};

struct EndingTrace {
  SkeletonPoint end;  // where the trace stopped
  int steps = 0;
};

// Follows the ridge away from an ending for at most max_steps steps while the
// position stays off the outermost rows and columns and keeps crossing number
// 1, whitening each pixel it leaves and recording it in trail.
EndingTrace TraceEnding(RowImage& skeleton, SkeletonPoint ending, int max_steps, PixelTrail& trail);

}  // namespace zentrova
