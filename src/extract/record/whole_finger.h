// The whole finger of a 500 dpi gray image of any size, as the minutiae of
// a finger record: the extraction's stages run over the image as it is,
// without the 280 x 320 window, and each minutia gets a quality.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/workspace.h"

namespace zentrova {

// The largest side of an image the whole-finger extraction takes, at 500 dpi.
inline constexpr int kMaxRecordSide = 2048;
// Images with a shorter side than this cannot hold a usable finger.
inline constexpr int kMinRecordSide = 64;
// The most minutiae a record holds (its count is one byte).
inline constexpr int kMaxFingerMinutiae = 255;

// Kinds as the records write them.
inline constexpr int kRecordEnding = 1;
inline constexpr int kRecordBifurcation = 2;

struct FingerMinutia {
  int16_t x = 0;
  int16_t y = 0;
  int16_t direction = 0;  // 0..359 degrees, counter-clockwise, away from the ridge as in templates
  uint8_t kind = 0;       // kRecordEnding or kRecordBifurcation
  uint8_t quality = 0;    // 1..100
};

struct FingerMinutiae {
  int width = 0;  // of the 500 dpi image
  int height = 0;
  int quality = 0;     // of the finger, 0..100
  int foreground = 0;  // pixels of print
  int count = 0;
  std::array<FingerMinutia, kMaxFingerMinutiae> minutiae{};
};

// Puts into `finger` the kMaxFingerMinutiae of highest quality among the
// `count` found (all of them when they fit), earlier ones first among
// equals, in the order they were found; sets finger.count.
void KeepBestMinutiae(const FingerMinutia* found, int count, FingerMinutiae& finger);

// The workspace one whole-finger extraction of a width x height image needs.
std::size_t WholeFingerWorkspaceBytes(int width, int height);

// Extracts the finger of a width x height 500 dpi image (sides
// kMinRecordSide..kMaxRecordSide) into `finger`. Returns 1 with a usable
// finger; 0 when the image holds none (too little print, too few minutiae
// or a finger quality below kMinFingerQuality); -201 when the workspace is
// too small. `finger` is filled in every case but the last.
int ExtractWholeFinger(const uint8_t* pixels, int width, int height, FingerMinutiae& finger,
                       Workspace& workspace);

}  // namespace zentrova
