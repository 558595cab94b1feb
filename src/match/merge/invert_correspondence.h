#pragma once

#include "match/common/match_template.h"

namespace zentrova {

// The record of B onto A from the record of A onto B: the index lists trade
// places entry by entry, the rotation becomes (360 - rotation) mod 360, the
// rotation centre moves by the shift and the shift changes sign.
MatchCorrespondence InvertCorrespondence(const MatchCorrespondence& record);

}  // namespace zentrova
