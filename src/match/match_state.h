// Working storage of one template comparison. Everything the matcher stages
// exchange lives in one fixed-size MatchState, on the stack of MatchTemplates
// or in a workspace a search sets aside before its run (match_templates.h):
// no allocation per comparison. Only the pair-table caches
// (pair_table_cache.h) outlive a call.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "image/angle_units.h"
#include "template/feature_template.h"

namespace zentrova {

// 0: verification (MatchFinger); 1: correspondence (enrolment merge), which
// also fills a MatchCorrespondence and never swaps the templates' roles.
enum class MatchMode : int { kVerify = 0, kCorrespond = 1 };

// ---------------------------------------------------------------------------
// Templates as the matcher sees them, decoded from the 480-byte record.
// Coordinates and directions stay 16-bit: a value moved out of range wraps as
// it would in the record. Directions are whole degrees as decoded; the first
// template's minutia directions become binary angles during the comparison;
// -1 marks a minutia outside every matched structure.

struct MatchMinutia {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t deviation = 0;  // record byte 4
  uint8_t kindByte = 0;   // record byte 5: bits 6-7 kind, bits 0-5 anisotropy
  int16_t direction = 0;
};

struct MatchSingularPoint {
  int16_t x = 0;
  int16_t y = 0;
  int16_t direction = 0;  // degrees, or -1 when unknown; binary on the turned first template
};

struct MatchTemplate {
  int16_t patternClass = 0;
  int16_t ridgeDensity = 0;  // central ridge density, record offset 2
  int singularCount = 0;     // 0..2 (a negative count in the record decodes as 0)
  std::array<MatchSingularPoint, kMaxSingularPoints> singular{};
  int16_t ridgeSpacing = 0;  // record offset 20
  int minutiaCount = 0;      // 0..57 (a negative count in the record decodes as 0)
  std::array<MatchMinutia, kMaxMinutiae> minutiae{};
};

// Reads an unscrambled, validated record; counts are clamped to 0..2 and
// 0..57, so no reader ever looks past the arrays.
void DecodeMatchTemplate(const uint8_t* feature, MatchTemplate& out);
// Writes the fields back through the template's encoder (see EncodeTemplate).
void EncodeMatchTemplate(const MatchTemplate& in, uint8_t* feature);

inline int Low6(const MatchMinutia& m) {
  return m.kindByte & 0x3F;
}
inline int High2(const MatchMinutia& m) {
  return m.kindByte >> 6;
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

// ---------------------------------------------------------------------------
// Pair tables: every listed pair of minutiae, described by quantities that do
// not change when the finger is shifted or turned.

// Left uninitialised on purpose (like PairCandidate and GroupBest): tables
// and lists are only read below their counts, and zeroing them on every
// comparison would cost more than the search itself.
struct MinutiaPair {
  int16_t first;          // minutia index
  int16_t second;         // minutia index
  int16_t firstAngle;     // (lineDirection - direction of first) mod 256
  int16_t secondAngle;    // (lineDirection - direction of second) mod 256
  int16_t lineDirection;  // from the second minutia to the first, binary
  int16_t length;         // 35..234 pixels
};

inline constexpr int kPairTableCapacity = 1000;
inline constexpr int kSecondTableCapacity = 500;
inline constexpr int kFirstTableCapacity = 1000;
inline constexpr int kSecondLengthBound = 235;

struct PairTable {
  int count = 0;
  std::array<MinutiaPair, kPairTableCapacity> entries;  // only [0, count) is meaningful
};

// Copies the count and the listed entries only.
inline void CopyPairTable(const PairTable& from, PairTable& to) {
  to.count = from.count;
  std::copy_n(from.entries.begin(), from.count, to.entries.begin());
}

// ---------------------------------------------------------------------------
// Correspondence search.

// A second-table entry t matched with a first-table entry s, with similarity
// z (0..14). The overlap crop marks a dropped candidate with t or s = -1.
struct PairCandidate {
  int16_t t;
  int16_t s;
  int16_t z;
};

inline constexpr int kMaxCandidates = 1500;
inline constexpr int kMaxKept = 750;
inline constexpr int kMaxGroups = 500;
inline constexpr int kRotationBins = 256;
inline constexpr int kShiftBins = 1000;  // bin k stands for a shift of k - 500 pixels
inline constexpr int kShiftOffset = 500;

struct GroupBest {
  int16_t t;
  int16_t s;
};

// Output of the correspondence mode: 120 signed 32-bit values.
struct MatchCorrespondence {
  int32_t count = 0;     // listed correspondences, 0..57
  int32_t rotation = 0;  // degrees 0..359, first template onto the second
  int32_t shiftX = 0;    // applied after the rotation
  int32_t shiftY = 0;
  int32_t centerX = 0;  // rotation centre (reference point before the shift)
  int32_t centerY = 0;
  std::array<int32_t, kMaxMinutiae> secondIndex{};  // minutia index in the second template
  std::array<int32_t, kMaxMinutiae> firstIndex{};   // minutia index in the first template
};
static_assert(sizeof(MatchCorrespondence) == 480);

// Everything one comparison works on. MatchTemplates fills the parts in stage
// order; fields are valid from the stage that writes them on.
struct MatchState {
  MatchMode mode = MatchMode::kVerify;
  int threshold = 0;
  bool decisionOnly = false;  // see MatchWorkspace
  bool prealigned = false;    // singular-point pre-alignment succeeded
  // Both pair tables are as the comparison prepares them: built, copied,
  // renumbered, cut or sorted, so angles 0..255 and lengths 35..234, and
  // the first table sorted by firstAngle. The window search then takes
  // that as given instead of checking every entry.
  bool tablesAsPrepared = false;

  // Working templates: moved, renumbered, marked and reduced by the stages.
  MatchTemplate first;
  MatchTemplate second;
  // Full copies taken just before unmatched minutiae are marked.
  MatchTemplate firstCopy;
  MatchTemplate secondCopy;

  // Binary directions of the second template's minutiae (its record keeps
  // degrees), and the two pair tables.
  std::array<int32_t, kMaxMinutiae> secondDirections{};
  PairTable firstTable;
  PairTable secondTable;
  int longestPairBound = 0;  // of the second table, as built

  // Reference point of the first template (rotation centre; moved with the shift).
  int cx = 0;
  int cy = 0;

  // Window search.
  std::array<PairCandidate, kMaxCandidates> candidates;
  int candidateCount = 0;
  std::array<int32_t, kRotationBins> rotationHistogram;  // cleared by the window search
  int firstSum = 0;

  // Rotation (binary r, degrees g) and rotation-consistent candidates.
  int rotation = 0;
  int rotationDegrees = 0;
  std::array<int32_t, kMaxKept> kept;  // candidate numbers
  int keptCount = 0;
  int secondSum = 0;

  // Shift votes (cleared when the rotation-consistent candidates vote) and
  // estimate.
  std::array<int32_t, kShiftBins> shiftHistogramX;
  std::array<int32_t, kShiftBins> shiftHistogramY;
  int shiftX = 0;
  int shiftY = 0;
  int sharpnessX = 0;  // taken by the final score when it needs them
  int sharpnessY = 0;

  // Kept-list length after the overlap crop, before the position check.
  int keptAfterCrop = 0;
  int positionTolerance = 0;

  // Grouping: the kept list holds the leaders afterwards.
  std::array<GroupBest, kMaxGroups> groups;
  int groupCount = 0;
  int thirdSum = 0;
  int leaders = 0;
  std::array<int16_t, kMaxKept> memberT;  // members of the group being built
  std::array<int16_t, kMaxKept> memberS;
};

}  // namespace zentrova
