// The 480-byte fingerprint template and its value. Fields are little-endian
// int16 at fixed offsets, read and written byte by byte (never by casting the
// buffer to a struct) by the one decoder and encoder below, so the layout
// holds on every platform. Code outside src/template works on the value.
#pragma once

#include <array>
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

// The template as a value: what the 480 bytes hold, with the counts kept in
// range (0..2 singular points, 0..57 minutiae), so that no reader looks past
// the entries. The reserved field (bytes 18-19) is no part of it.
struct TemplatePoint {
  int16_t x = 0;
  int16_t y = 0;
  int16_t direction = 0;  // degrees; -1 when the point has none
};

struct TemplateMinutia {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t deviation = 0;  // orientation deviation 0..255
  uint8_t kind_byte = 0;  // bits 6-7 kind (kKindEnding, kKindBifurcation), bits 0-5 anisotropy
  int16_t direction = 0;  // degrees 0..359
  int Kind() const { return kind_byte >> 6; }
  int Anisotropy() const { return kind_byte & 0x3F; }
};

struct FeatureTemplate {
  int16_t pattern_class = 0;
  int16_t ridge_density = 0;  // central ridge density 0..255
  int singular_count = 0;     // 0..2
  std::array<TemplatePoint, kMaxSingularPoints> singular{};
  int16_t ridge_spacing = 0;
  int minutia_count = 0;  // 0..57
  std::array<TemplateMinutia, kMaxMinutiae> minutiae{};
};

// The value of an unscrambled template (any bytes: counts are clamped).
void DecodeTemplate(const uint8_t* clear, FeatureTemplate& value);
// What the encoder does with the entries past the counts: writes them from
// the value (both singular-point entries, all 57 minutia entries; zeros in a
// value the library builds), or leaves them as the buffer held them (the
// merge writes into the caller's buffer).
enum class PastTheCounts { kFromValue, kKept };

// Writes the value's fields into the unscrambled template clear (counts
// clamped as the decoder does). The reserved field keeps what the buffer
// held.
void EncodeTemplate(const FeatureTemplate& value, uint8_t* clear,
                    PastTheCounts past = PastTheCounts::kFromValue);

// 1 when the unscrambled template passes every check, else 0. Reads only.
int ValidateTemplate(const uint8_t* feature);

}  // namespace zentrova
