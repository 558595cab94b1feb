// Templates as the matcher, the merge and the search order see them, the
// binary angles they are compared in, and the correspondence record the
// comparison gives the merge.
#pragma once

#include <array>
#include <cstdint>

#include "image/angle_units.h"
#include "template/feature_template.h"

namespace zentrova {

// 0: verification (MatchFinger); 1: correspondence (enrolment merge), which
// also fills a MatchCorrespondence and never swaps the templates' roles.
enum class MatchMode : int { kVerify = 0, kCorrespond = 1 };

// ---------------------------------------------------------------------------
// Templates as the matcher sees them: the template's value, decoded from the
// 480-byte record by DecodeTemplate (counts clamped to 0..2 and 0..57, so no
// reader ever looks past the arrays).
// Coordinates and directions stay 16-bit: a value moved out of range wraps as
// it would in the record. Directions are whole degrees as decoded; the first
// template's minutia directions become binary angles during the comparison;
// -1 marks a minutia outside every matched structure.

using MatchMinutia = TemplateMinutia;
using MatchSingularPoint = TemplatePoint;
using MatchTemplate = FeatureTemplate;

inline int Low6(const MatchMinutia& m) {
  return m.kind_byte & 0x3F;
}
inline int High2(const MatchMinutia& m) {
  return m.kind_byte >> 6;
}

// ---------------------------------------------------------------------------
// Angles inside the matcher are binary (BinaryAngle: 0..255 for a full turn,
// in the sense of PointDirection); the record's directions are degrees.

inline int WrapBinary(int angle) {
  return angle & 0xFF;
}  // modulo 256, also for negatives

// Allowed position error of a minutia h pixels from the reference point, for
// the position tolerance p.
inline int PositionToleranceAt(int h, int p) {
  return h > 150 ? (p + 200) / 50 : (h + p + 50) / 50;
}

// Output of the correspondence mode: 120 signed 32-bit values.
struct MatchCorrespondence {
  int32_t count = 0;     // listed correspondences, 0..57
  int32_t rotation = 0;  // degrees 0..359, first template onto the second
  int32_t shift_x = 0;   // applied after the rotation
  int32_t shift_y = 0;
  int32_t center_x = 0;  // rotation centre (reference point before the shift)
  int32_t center_y = 0;
  std::array<int32_t, kMaxMinutiae> second_index{};  // minutia index in the second template
  std::array<int32_t, kMaxMinutiae> first_index{};   // minutia index in the first template
};
static_assert(sizeof(MatchCorrespondence) == 480);

}  // namespace zentrova
