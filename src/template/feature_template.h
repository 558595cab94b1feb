// The 480-byte fingerprint template. Fields are little-endian int16 at fixed
// offsets and are always read and written byte by byte, never by casting the
// buffer to a struct, so the layout holds on every platform.
#pragma once

#include <cstdint>

namespace zentrova {

inline constexpr int kTemplateSize = 480;
inline constexpr int kMaxMinutiae = 57;
inline constexpr int kMaxSingularPoints = 2;

// Header offsets.
inline constexpr int kPatternClassOffset = 0;
inline constexpr int kRidgeDensityOffset = 2;
inline constexpr int kSingularCountOffset = 4;
inline constexpr int kSingularPointsOffset = 6;  // two entries of 6 bytes
inline constexpr int kSingularPointSize = 6;
inline constexpr int kReservedOffset = 18;
inline constexpr int kRidgeSpacingOffset = 20;
inline constexpr int kMinutiaCountOffset = 22;
inline constexpr int kMinutiaeOffset = 24;  // 57 entries of 8 bytes
inline constexpr int kMinutiaSize = 8;

// Field offsets inside a singular point entry.
inline constexpr int kPointX = 0;
inline constexpr int kPointY = 2;
inline constexpr int kPointDirection = 4;

// Field offsets inside a minutia entry.
inline constexpr int kMinutiaX = 0;
inline constexpr int kMinutiaY = 2;
inline constexpr int kMinutiaDeviation = 4;  // uint8
inline constexpr int kMinutiaKindByte = 5;   // bits 6-7 kind, bits 0-5 anisotropy
inline constexpr int kMinutiaDirection = 6;

inline constexpr int kKindEnding = 0;
inline constexpr int kKindBifurcation = 1;

inline int16_t ReadInt16(const uint8_t* bytes, int offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

inline void WriteInt16(uint8_t* bytes, int offset, int value) {
  const auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

inline constexpr int MinutiaOffset(int index) {
  return kMinutiaeOffset + index * kMinutiaSize;
}
inline constexpr int SingularPointOffset(int index) {
  return kSingularPointsOffset + index * kSingularPointSize;
}

// Writes one minutia entry (8 bytes) at `slot`, field by field.
inline void WriteMinutia(uint8_t* slot, int x, int y, uint8_t deviation, uint8_t kind_byte,
                         int direction) {
  WriteInt16(slot, kMinutiaX, x);
  WriteInt16(slot, kMinutiaY, y);
  slot[kMinutiaDeviation] = deviation;
  slot[kMinutiaKindByte] = kind_byte;
  WriteInt16(slot, kMinutiaDirection, direction);
}

// 1 when the unscrambled template passes every check, else 0. Reads only.
int ValidateTemplate(const uint8_t* feature);

}  // namespace zentrova
