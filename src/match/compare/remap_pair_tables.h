#pragma once

#include <array>
#include <cstdint>

#include "match/compare/comparison_records.h"
#include "match/compare/keep_near_centroids.h"

namespace zentrova {

// New index of each old pair-table entry, -1 for a dropped one.
using EntryRemap = std::array<int16_t, kPairTableCapacity>;

// Drops every entry of table whose first or second minutia was removed
// (remap -1) and renumbers both minutiae of the others through remap, order
// kept. Fills entries, when given, with each old entry's new index.
void CompactPairTable(PairTable& table, const MinutiaRemap& remap, EntryRemap* entries);

// The same for the entries of from, written to to.
void CompactPairTable(const PairTable& from, const MinutiaRemap& remap, PairTable& to);

// Brings the second template's binary directions up to date after its
// minutiae were thinned: each kept minutia's direction moves to its new index.
void RemapDirections(std::array<int32_t, kMaxMinutiae>& second_directions,
                     const MinutiaRemap& remap);

}  // namespace zentrova
