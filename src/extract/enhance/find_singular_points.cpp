#include "extract/enhance/find_singular_points.h"

#include <bit>
#include <cstdlib>
#include <optional>

#include "extract/enhance/flood_centroid.h"
#include "extract/frontend/singular_point_direction.h"
#include "image/byte_lanes.h"
#include "image/integer_math.h"
#include "template/feature_template.h"

namespace zentrova {
namespace {

constexpr int kNoPointDirection = -1;
// Candidates closer than this on both axes are merged.
constexpr int kMergeDistance = 20;
// A candidate with background within this many pixels on either axis is dropped.
constexpr int kBackgroundReach = 10;
// The ridge flow is probed at R x kSideStep pixels to either side, R = 3, 2, 1.
constexpr int kSideStep = 5;
constexpr int kSideSteps = 3;
// Length of the forward and ridge vectors.
constexpr int kVectorLength = 10;

bool IsBackground(const RowImage& orientation, int x, int y) {
  return (orientation.At(x, y) & kBackgroundBit) != 0;
}

// The first column from x on whose pixel is flat (not 0) on the foreground
// (width when none); the flat pixels on the background before it are
// cleared. Sixteen pixels at a time: most of the image is no flat region.
// Pixels past the one found are left alone, as its fill may take them in.
int NextFlatPixel(uint8_t* row, const uint8_t* marks, int x, int width) {
  for (; x + kByteLanes <= width; x += kByteLanes) {
    const ByteLanes flat = ~ZeroLanes(LoadByteLanes(row + x));
    const ByteLanes background = ~ZeroLanes(LoadByteLanes(marks + x) & kBackgroundBit);
    const uint32_t found = LaneBits(flat & ~background);
    const int end = found != 0 ? std::countr_zero(found) : kByteLanes;
    const ByteLanes before_end = BitLanes((uint32_t{1} << end) - 1);
    if (LaneBits(flat & background & before_end) != 0)
      StoreByteLanes(row + x, LoadByteLanes(row + x) & ~(background & before_end));
    if (found != 0) return x + end;
  }
  for (; x < width; ++x) {
    if (row[x] == 0) continue;
    if ((marks[x] & kBackgroundBit) == 0) return x;
    row[x] = 0;
  }
  return width;
}

// Each new candidate comes from the centroid of a flat region, in scan order
// of the regions' first pixels. Flat pixels on the background are cleared
// without a fill. Once the list is full, a further region that would give a
// candidate ends the scan of its row.
// A fill changes the image, so each search reads it afresh.
void CollectCandidates(const RowImage& orientation, RowImage& flat,
                       SingularCandidates& candidates) {
  const int width = flat.width();
  for (int y = 0; y < flat.height(); ++y) {
    uint8_t* row = flat.Row(y);
    const uint8_t* marks = orientation.Row(y);
    for (int x = NextFlatPixel(row, marks, 0, width); x < width;
         x = NextFlatPixel(row, marks, x + 1, width)) {
      PixelPoint centroid{x, y};
      if (!FloodCentroid(flat, centroid)) continue;
      if (candidates.count == kMaxSingularCandidates) break;
      candidates.entries[candidates.count++] = {centroid.x, centroid.y, kNoPointDirection};
    }
  }
}

bool NearBackground(const RowImage& orientation, const SingularCandidate& c) {
  for (int y = c.y - kBackgroundReach; y <= c.y + kBackgroundReach; ++y) {
    for (int x = c.x - kBackgroundReach; x <= c.x + kBackgroundReach; ++x) {
      if (orientation.Contains(x, y) && IsBackground(orientation, x, y)) return true;
    }
  }
  return false;
}

struct Vector {
  int x;
  int y;
};

int Dot(Vector a, Vector b) {
  return a.x * b.x + a.y * b.y;
}

// The ridge direction of a direction code as a short vector, turned to lie
// within a right angle of forward. Code 127 gives (-10, -2).
Vector RidgeVector(int code, Vector forward) {
  Vector v;
  if (code >= 31 && code <= 89) {
    v = {(code - 60) / 3, -kVectorLength};
  } else if (code <= 30) {
    v = {-kVectorLength, -(code / 3)};
  } else {
    v = {-kVectorLength, (120 - code) / 3};
  }
  if (Dot(v, forward) < 0) v = {-v.x, -v.y};
  return v;
}

// The nearest of the probe points at 15, 10 and 5 pixels along the side
// (cos, -sin) x side of the candidate, taken from the farthest, that lies
// inside the image on the foreground.
std::optional<Vector> SidePoint(const RowImage& orientation, const SingularCandidate& c, int cos,
                                int sin, int side) {
  for (int r = kSideSteps; r >= 1; --r) {
    const int x = c.x + side * (cos * r * kSideStep / 1024);
    const int y = c.y - side * (sin * r * kSideStep / 1024);
    if (orientation.Contains(x, y) && !IsBackground(orientation, x, y)) return Vector{x, y};
  }
  return std::nullopt;
}

}  // namespace

void SingularCandidates::Remove(int index) {
  for (int k = index; k + 1 < count; ++k) entries[k] = entries[k + 1];
  --count;
}

void MergeCandidates(SingularCandidates& candidates) {
  for (int i = 0; i < candidates.count; ++i) {
    SingularCandidate& a = candidates.entries[i];
    for (int j = i + 1; j < candidates.count;) {
      const SingularCandidate& b = candidates.entries[j];
      if (std::abs(a.x - b.x) < kMergeDistance && std::abs(a.y - b.y) < kMergeDistance) {
        a.x = (a.x + b.x) / 2;
        a.y = (a.y + b.y) / 2;
        candidates.Remove(j);
      } else {
        ++j;
      }
    }
  }
}

FlowVerdict CheckRidgeFlow(const RowImage& orientation, const SingularCandidate& candidate) {
  const int b = candidate.direction;
  const Vector forward = {FixedTrig(b, kCosine) * kVectorLength / 1024,
                          -(FixedTrig(b, kSine) * kVectorLength / 1024)};
  const int side_angle = b - 90 < 0 ? b - 90 + 360 : b - 90;
  const int cos = FixedTrig(side_angle, kCosine);
  const int sin = FixedTrig(side_angle, kSine);
  // The ridge flow at each side point, weighed against the way back to the
  // candidate: ridges that run towards the candidate on one side and away from
  // it on the other do not turn around a singular point.
  int flows[2];
  const int sides[2] = {1, -1};
  for (int s = 0; s < 2; ++s) {
    const std::optional<Vector> point = SidePoint(orientation, candidate, cos, sin, sides[s]);
    if (!point) return FlowVerdict::kKeepWithoutDirection;
    const Vector ridge = RidgeVector(orientation.At(point->x, point->y), forward);
    flows[s] = Dot({candidate.x - point->x, candidate.y - point->y}, ridge);
  }
  const int l = flows[0];
  const int h = flows[1];
  if ((l > 0 && h < 0) || (l < 0 && h > 0)) return FlowVerdict::kRemove;
  return h <= 0 ? FlowVerdict::kKeepWithoutDirection : FlowVerdict::kKeep;
}

void WriteSingularGroups(const SingularCandidates& candidates, SingularOutputArea& output) {
  for (int g = 0; g < kSingularGroups; ++g) WriteInt16(output.Group(g), kSingularCountOffset, 0);
  int group = 0;
  int filled = 0;
  auto put = [&](const SingularCandidate& c) {
    if (group == kSingularGroups) return;
    uint8_t* entry = output.Group(group) + SingularPointOffset(filled);
    WriteInt16(entry, kPointX, c.x);
    WriteInt16(entry, kPointY, c.y);
    WriteInt16(entry, kPointDirection, c.direction);
    if (++filled == kMaxSingularPoints) {
      WriteInt16(output.Group(group), kSingularCountOffset, filled);
      ++group;
      filled = 0;
    }
  };
  for (int i = 0; i < candidates.count; ++i) {
    if (candidates.entries[i].direction >= 0) put(candidates.entries[i]);
  }
  for (int i = 0; i < candidates.count; ++i) {
    if (candidates.entries[i].direction < 0) put(candidates.entries[i]);
  }
  if (group < kSingularGroups) WriteInt16(output.Group(group), kSingularCountOffset, filled);
}

void FindSingularPoints(const RowImage& orientation, RowImage& flat, SingularOutputArea& output) {
  SingularCandidates candidates;
  CollectCandidates(orientation, flat, candidates);
  MergeCandidates(candidates);
  candidates.RemoveIf([&](SingularCandidate& c) { return NearBackground(orientation, c); });
  candidates.RemoveIf([&](SingularCandidate& c) {
    c.direction = SingularPointDirection(c.x, c.y, orientation);
    return c.direction == kNoSingularDirection;
  });
  candidates.RemoveIf([&](SingularCandidate& c) {
    const FlowVerdict verdict = CheckRidgeFlow(orientation, c);
    if (verdict == FlowVerdict::kKeepWithoutDirection) c.direction = kNoPointDirection;
    return verdict == FlowVerdict::kRemove;
  });
  WriteSingularGroups(candidates, output);
}

}  // namespace zentrova
