// The quality of a minutia of the whole-finger extraction, 1..100, from
// the clarity of the ridges around it and its distance to the background.
#pragma once

namespace zentrova {

struct MinutiaQualityParameters {
  // Distance to the background (pixels) from which the border costs nothing.
  int clear_distance = 24;
  // Mean anisotropy (0..63) at which the ridges count as fully clear.
  int clear_anisotropy = 40;
};

// deviation: the orientation deviation around the minutia (0..255, 0 for a
// perfectly uniform flow); anisotropy: the mean anisotropy around it
// (0..63, high for clear ridges); distance: pixels to the background.
// The flow term 100 - deviation (at least 0) and the clarity term
// (anisotropy scaled to 100 at clear_anisotropy) are averaged two to one,
// then scaled down linearly for a distance below clear_distance. At least 1.
int MinutiaQuality(int deviation, int anisotropy, int distance,
                   const MinutiaQualityParameters& parameters = {});

}  // namespace zentrova
