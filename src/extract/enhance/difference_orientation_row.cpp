/*
 * Turns one row of four directional sums into per-pixel bytes: direction codes, coherence,
 * anisotropy or flat marks. The row's planes must first be filled and declared through ToEnergies
 * (raw sums) or TakeEnergies (already energies), since the bound given there picks the kernels of
 * the later calls. Those calls compute 32-bit results into scratch planes inside the row, then
 * narrow them to the caller's bytes.
 */
#include "extract/enhance/difference_orientation_row.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "image/kernels/kernels.h"

namespace zentrova {

std::optional<EnergyRow> EnergyRow::New(int width, Workspace& workspace) {
  EnergyRow row;
  row.width_ = std::max(width, 0);
  row.kernels_ = &kernels::BestKernels().energy;
  const size_t plane = size_t(row.width_);
  // One block holds the energy planes and two scratch planes; at width 100 the energies start at
  // 0, 100, 200 and 300, first_ at 400, second_ at 500.
  row.values_ = workspace.TakeZeroed<int32_t>(plane * (kDifferenceTerms + 2));
  if (!row.values_) return std::nullopt;
  for (int t = 0; t < kDifferenceTerms; ++t) row.planes_[t] = row.values_ + plane * t;
  row.first_ = row.values_ + plane * kDifferenceTerms;
  row.second_ = row.first_ + plane;
  return row;
}

DifferenceSums EnergyRow::At(int x) const {
  return {planes_[0][x], planes_[1][x], planes_[2][x], planes_[3][x]};
}

void EnergyRow::TakeEnergies(int64_t largest_sum) {
  narrow_ = largest_sum < kNarrowRowEnergy;
}

// Rows whose sums may reach kNarrowRowEnergy take the plain forms, which
// hold for energies of any size.
const kernels::EnergyKernels& EnergyRow::Kernels() const {
  return narrow_ ? *kernels_ : kernels::kPlainEnergyKernels;
}

// Scales the diagonal planes in place, so a second call on the same sums would scale them twice.
// The bound is recorded first because Kernels() reads it.
void EnergyRow::ToEnergies(int64_t largest_sum) {
  TakeEnergies(largest_sum);
  const kernels::EnergyKernels& kernels = Kernels();
  for (int t : {1, 3}) kernels.diagonal_energies(planes_[t], width_);
}

void EnergyRow::Codes(uint8_t* codes) const {
  SpanCodes(codes, 0, width_);
}

// codes is indexed by row position, not from the span's start: from 10, to 14 writes codes[10] to
// codes[13].
void EnergyRow::SpanCodes(uint8_t* codes, int from, int to) const {
  if (from >= to) return;
  const kernels::EnergyKernels& kernels = Kernels();
  const int n = to - from;
  kernels.codes(planes_[0] + from, planes_[1] + from, planes_[2] + from, planes_[3] + from, n,
                first_ + from);
  kernels.pack_bytes(codes + from, first_ + from, n);
}

// The one method that needs second_: both results come from a single sweep.
void EnergyRow::CodesAndCoherence(uint8_t* codes, uint8_t* coherence, int32_t weak) const {
  const kernels::EnergyKernels& kernels = Kernels();
  kernels.codes_and_coherence(planes_[0], planes_[1], planes_[2], planes_[3], width_, first_,
                              second_, weak);
  kernels.pack_bytes(codes, first_, width_);
  kernels.pack_bytes(coherence, second_, width_);
}

void EnergyRow::Anisotropy(uint8_t* anisotropy) const {
  const kernels::EnergyKernels& kernels = Kernels();
  kernels.anisotropy(planes_[0], planes_[1], planes_[2], planes_[3], width_, first_);
  kernels.pack_bytes(anisotropy, first_, width_);
}

void EnergyRow::MarkFlat(uint8_t* flat) const {
  const kernels::EnergyKernels& kernels = Kernels();
  kernels.flatness(planes_[0], planes_[1], planes_[2], planes_[3], width_, first_);
  kernels.mark_bytes(flat, first_, width_);
}

}  // namespace zentrova
