// The orientation estimator over a whole row of windows at once: the window
// sums of a row are held one array per term, and each quantity of the
// estimate is worked out for every pixel of the row in one branch-free loop
// that the compiler turns into vector code. The results equal those of
// DifferenceOrientation, DirectionCoherence and SpreadOfEnergies pixel by
// pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "extract/enhance/difference_orientation.h"
#include "image/kernels/energy_kernels.h"
#include "image/workspace.h"

namespace zentrova {

class EnergyRow : WorkspaceView {
 public:
  // Room for a row of `width` pixels, taken from workspace; none when it has
  // no room.
  static std::optional<EnergyRow> New(int width, Workspace& workspace);

  // Where the window sums D0..D3 of the row go, before ToEnergies.
  const TermPlanes& planes() const { return planes_; }
  // Turns the sums into the energies E(0), E(30), E(60), E(90). No sum of
  // the row may exceed largest_sum; below kNarrowRowEnergy the row takes the
  // vector forms.
  void ToEnergies(int64_t largest_sum);
  // For planes that hold the energies already (DifferenceWindow::RowEnergies):
  // notes whether the row takes the vector forms, as ToEnergies does.
  void TakeEnergies(int64_t largest_sum);
  // The energies of pixel x (after ToEnergies).
  DifferenceSums At(int x) const;

  // The direction code of every pixel (0..119 or 127).
  void Codes(uint8_t* codes) const;
  // The codes of pixels from .. to - 1 only (0 <= from <= to <= width).
  void SpanCodes(uint8_t* codes, int from, int to) const;
  // The codes, and the coherence of every pixel: DirectionCoherence, or 255
  // where the largest energy is at most `weak` (pass a negative value for no
  // such rule).
  void CodesAndCoherence(uint8_t* codes, uint8_t* coherence, int32_t weak) const;
  // 0..63 per pixel: min(63, t / m) with m the mean energy and t = 160 x
  // (deviation / 4); 63 when m is 0 and t is not, 0 when both are.
  void Anisotropy(uint8_t* anisotropy) const;
  // Sets flat[x] to 1 where 25 x (deviation / 4) < 3 x mean; leaves the
  // other bytes as they are.
  void MarkFlat(uint8_t* flat) const;

 private:
  const kernels::EnergyKernels& Kernels() const;

  int width_ = 0;
  const kernels::EnergyKernels* kernels_ = nullptr;
  // Every sum of the row below kNarrowRowEnergy: the vector forms apply.
  bool narrow_ = false;
  int32_t* values_ = nullptr;
  TermPlanes planes_{};
  // Two rows of results in 32-bit lanes, before they are packed into bytes.
  int32_t* first_ = nullptr;
  int32_t* second_ = nullptr;
};

}  // namespace zentrova
