// Field access and small geometry helpers shared by the matcher's checks.
// Templates are the unscrambled 480-byte records; counts read from them are
// clamped to the storage they index, so a crafted count never reads past the
// record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "template/feature_template.h"

namespace zentrova {

// A minutia or singular point whose direction is -1 is marked (skipped).
inline constexpr int kMarked = -1;

inline int MinutiaCount(const uint8_t* t) {
  return std::clamp<int>(ReadInt16(t, kMinutiaCountOffset), 0, kMaxMinutiae);
}
inline void SetMinutiaCount(uint8_t* t, int count) {
  WriteInt16(t, kMinutiaCountOffset, count);
}

inline int MinutiaX(const uint8_t* t, int i) {
  return ReadInt16(t, MinutiaOffset(i) + kMinutiaX);
}
inline int MinutiaY(const uint8_t* t, int i) {
  return ReadInt16(t, MinutiaOffset(i) + kMinutiaY);
}
inline int MinutiaDir(const uint8_t* t, int i) {
  return ReadInt16(t, MinutiaOffset(i) + kMinutiaDirection);
}
inline void SetMinutiaDir(uint8_t* t, int i, int dir) {
  WriteInt16(t, MinutiaOffset(i) + kMinutiaDirection, dir);
}
inline void SetMinutiaXY(uint8_t* t, int i, int x, int y) {
  WriteInt16(t, MinutiaOffset(i) + kMinutiaX, x);
  WriteInt16(t, MinutiaOffset(i) + kMinutiaY, y);
}
inline bool MinutiaMarked(const uint8_t* t, int i) {
  return MinutiaDir(t, i) == kMarked;
}
// Marks minutia i of both templates of a corresponding pair.
inline void MarkPair(uint8_t* first, uint8_t* second, int i) {
  SetMinutiaDir(first, i, kMarked);
  SetMinutiaDir(second, i, kMarked);
}
// Copies the whole 8-byte entry `from` of `source` into entry `to` of `target`.
// The entries may be the same one.
inline void CopyMinutia(uint8_t* target, int to, const uint8_t* source, int from) {
  std::memmove(target + MinutiaOffset(to), source + MinutiaOffset(from), kMinutiaSize);
}

inline int SingularCount(const uint8_t* t) {
  return std::clamp<int>(ReadInt16(t, kSingularCountOffset), 0, kMaxSingularPoints);
}
inline int SingularX(const uint8_t* t, int i) {
  return ReadInt16(t, SingularPointOffset(i) + kPointX);
}
inline int SingularY(const uint8_t* t, int i) {
  return ReadInt16(t, SingularPointOffset(i) + kPointY);
}
inline int SingularDir(const uint8_t* t, int i) {
  return ReadInt16(t, SingularPointOffset(i) + kPointDirection);
}
inline bool SingularHasDirection(const uint8_t* t, int i) {
  return SingularDir(t, i) >= 0;
}

inline int RidgeSpacing(const uint8_t* t) {
  return ReadInt16(t, kRidgeSpacingOffset);
}

// Whole degrees to a 1/256-turn angle, truncating.
inline int DegreesToBinary(int degrees) {
  return degrees * 256 / 360;
}

// Circular difference of two 1/256-turn angles.
inline int CircularDifference(int a, int b) {
  const int d = std::abs(a - b);
  return d > 128 ? 256 - d : d;
}

inline int64_t SquaredDistance(int x1, int y1, int x2, int y2) {
  const int64_t dx = x1 - x2;
  const int64_t dy = y1 - y2;
  return dx * dx + dy * dy;
}

// Position tolerance at distance h from the reference point, for the
// position tolerance p.
inline int PositionTol(int h, int p) {
  return h > 150 ? (p + 200) / 50 : (h + p + 50) / 50;
}

}  // namespace zentrova
