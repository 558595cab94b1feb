// Readies both pair tables for the correspondence search: in verification,
// the template with more minutiae becomes the first; then the tables are cut
// to size and sorted.
#pragma once

#include <array>
#include <cstdint>

#include "match/match_state.h"

namespace zentrova {

// Expects the first template with binary directions in its minutiae and the
// second with binary directions in secondDirections, its own direction fields
// holding the first template's degrees where the first has minutiae. After a
// swap the conventions hold for the new roles: the first template carries
// binary angles, the second degrees (and binary angles in secondDirections).
void PrepareTableRoles(MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
                       PairTable& secondTable, std::array<int32_t, kMaxMinutiae>& secondDirections,
                       MatchMode mode);

}  // namespace zentrova
