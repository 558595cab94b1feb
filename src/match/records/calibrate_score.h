// The record score's scale: a raw score turned into about ten times the
// negative decimal logarithm of the false match rate it stands at, measured
// on all impostor pairs of the developers' print sets (documented with the
// thresholds in zentrova/record.h).
#pragma once

namespace zentrova::records {

// The calibrated score 0.. of a raw score 0..kMaxRawScore; never decreasing.
int CalibrateScore(int raw);

}  // namespace zentrova::records
