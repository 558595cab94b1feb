#include "match/compare/alignment.h"

#include <algorithm>
#include <cstdlib>

#include "image/integer_math.h"

namespace zentrova {
namespace {

constexpr int kMinPeakVotes = 20;

// Bin k becomes the sum of bins k-5 .. k+4 (around the circle), kept as a
// running sum over a copy with the circle's ends repeated on both sides.
void SmoothCircular(std::array<int32_t, kRotationBins>& histogram) {
  constexpr int kBefore = 5, kSpan = 10;
  std::array<int32_t, kRotationBins + kSpan> around;
  for (int m = 0; m < kBefore; ++m) around[m] = histogram[kRotationBins - kBefore + m];
  std::copy(histogram.begin(), histogram.end(), around.begin() + kBefore);
  for (int m = 0; m < kSpan - kBefore; ++m) around[kBefore + kRotationBins + m] = histogram[m];
  int32_t sum = 0;
  for (int m = 0; m < kSpan; ++m) sum += around[m];
  for (int k = 0; k < kRotationBins; ++k) {
    histogram[k] = sum;
    sum += around[k + kSpan] - around[k];
  }
}

// Weighted mean position, plus 10, of the bins around the peak that hold
// more than half the peak and more than 20; 0 when none does.
int PeakMean(const std::array<int32_t, kRotationBins>& histogram) {
  // The peak is the first bin holding the largest value: the value first,
  // in a loop the compiler takes several bins at a time, then its place.
  const int32_t largest = *std::max_element(histogram.begin(), histogram.end());
  const int peak =
      static_cast<int>(std::find(histogram.begin(), histogram.end(), largest) - histogram.begin());
  const int64_t half = histogram[peak] / 2;
  int64_t sw = 0, sj = 0;
  for (int j = peak - 10; j <= peak + 9; ++j) {
    const int64_t v = histogram[WrapBinary(j)];
    if (v <= half || v <= kMinPeakVotes) continue;
    sw += v - half;
    sj += (j + 10) * (v - half);
  }
  if (sw == 0) return 0;
  int64_t mean = sj / sw;
  if (2 * (sj % sw) >= sw) ++mean;
  return static_cast<int>(mean);
}

// Turns (x, y) about (cx, cy) by the angle with cosine c and sine s (x 1024).
void TurnPoint(int16_t& x, int16_t& y, int cx, int cy, int c, int s) {
  const int64_t dx = int64_t{x} - cx;
  const int64_t dy = int64_t{y} - cy;
  x = static_cast<int16_t>(cx + dx * c / 1024 + dy * s / 1024);
  y = static_cast<int16_t>(cy + dy * c / 1024 - dx * s / 1024);
}

}  // namespace

int RotationOfVotes(std::array<int32_t, kRotationBins>& histogram) {
  SmoothCircular(histogram);
  return WrapBinary(PeakMean(histogram) - 10);
}

int EstimateRotation(int cx, int cy, std::array<int32_t, kRotationBins>& histogram,
                     PairTable& first_table, MatchTemplate& first, int& rotation) {
  rotation = RotationOfVotes(histogram);
  return TurnFirstTemplate(cx, cy, rotation, first_table, first);
}

int TurnFirstTemplate(int cx, int cy, int rotation, PairTable& first_table, MatchTemplate& first) {
  const int degrees = rotation * 360 / 256;
  const int c = FixedTrig(degrees, kCosine);
  const int s = FixedTrig(degrees, kSine);
  for (int k = 0; k < first.minutia_count; ++k) {
    MatchMinutia& m = first.minutiae[k];
    TurnPoint(m.x, m.y, cx, cy, c, s);
    m.direction = static_cast<int16_t>(WrapBinary(m.direction + rotation));
  }
  for (int k = 0; k < first_table.count; ++k) {
    MinutiaPair& p = first_table.entries[k];
    p.line_direction = static_cast<int16_t>(WrapBinary(p.line_direction + rotation));
  }
  for (int k = 0; k < first.singular_count; ++k) {
    MatchSingularPoint& p = first.singular[k];
    TurnPoint(p.x, p.y, cx, cy, c, s);
    if (p.direction >= 0)
      p.direction =
          static_cast<int16_t>(WrapBinary(ToBinary(Degrees{p.direction}).value + rotation));
  }
  return degrees;
}

namespace {

constexpr int kMaxLineGap = 10;

}  // namespace

void KeepRotationConsistent(const WorkingTemplates& templates, const PairTables& tables,
                            const WindowCandidates& window, KeptCandidates& kept,
                            Alignment& alignment) {
  alignment.shift_histogram_x.fill(0);
  alignment.shift_histogram_y.fill(0);
  // The kept list first, without a branch on whether a candidate agrees
  // (every candidate is written, counted only when it does); the loop ends
  // with the candidate that fills the list.
  kept.count = 0;
  for (int i = 0; i < window.count && kept.count < kMaxKept; ++i) {
    const PairCandidate& c = window.list[i];
    const int second = tables.second.entries[c.t].line_direction;
    const int first = tables.first.entries[c.s].line_direction;
    kept.list[kept.count] = i;
    kept.count += Difference(BinaryAngle{second}, BinaryAngle{first}) < kMaxLineGap;
  }
  for (int k = 0; k < kept.count; ++k)
    VoteShift(window.list[kept.list[k]], tables.second, tables.first, templates.first,
              templates.second, alignment.shift_histogram_x, alignment.shift_histogram_y);
  // The runs' bests, the candidate that filled the list left out.
  const int summed = kept.count == kMaxKept ? kMaxKept - 1 : kept.count;
  alignment.rotation_sum = 0;
  int run_t = -1;
  int run_best = 0;
  for (int k = 0; k < summed; ++k) {
    const PairCandidate& c = window.list[kept.list[k]];
    if (c.t != run_t) {
      alignment.rotation_sum += run_best;
      run_t = c.t;
      run_best = c.z;
    } else {
      run_best = std::max<int>(run_best, c.z);
    }
  }
  alignment.rotation_sum += run_best;
}

int RotationConsistentSum(const PairTables& tables, const WindowCandidates& window, int rotation) {
  // The sum of KeepRotationConsistent without its branches on the data
  // (whether a candidate agrees with the rotation is as good as random for
  // most comparisons): the list holds each second-table entry's candidates
  // together, so a run's best is the best of its entry's kept candidates,
  // 0 for an entry without any. Masks of all ones or zeros choose.
  int kept = 0;
  int sum = 0;
  int last_t = -1;
  int run_best = 0;
  for (int i = 0; i < window.count && kept < kMaxKept; ++i) {
    const PairCandidate& c = window.list[i];
    const int second = tables.second.entries[c.t].line_direction;
    const int first = WrapBinary(tables.first.entries[c.s].line_direction + rotation);
    const bool consistent = Difference(BinaryAngle{second}, BinaryAngle{first}) < kMaxLineGap;
    kept += consistent;
    // The candidate that fills the kept list is left out of the sum.
    const int counted = -static_cast<int>(consistent & (kept < kMaxKept));
    const int new_entry = -static_cast<int>(c.t != last_t);
    sum += run_best & new_entry;
    run_best = std::max(run_best & ~new_entry, c.z & counted);
    last_t = c.t;
  }
  return sum + run_best;
}

namespace {

constexpr int kMaxOffsetGap = 13;
constexpr int kMaxOffset = 500;

}  // namespace

void VoteShift(const PairCandidate& candidate, const PairTable& second_table,
               const PairTable& first_table, const MatchTemplate& first,
               const MatchTemplate& second, std::array<int32_t, kShiftBins>& x_histogram,
               std::array<int32_t, kShiftBins>& y_histogram) {
  if (candidate.z <= 0) return;
  const MinutiaPair& s = first_table.entries[candidate.s];
  const MinutiaPair& t = second_table.entries[candidate.t];
  const MatchMinutia& a = first.minutiae[s.first];
  const MatchMinutia& b = first.minutiae[s.second];
  const MatchMinutia& a2 = second.minutiae[t.first];
  const MatchMinutia& b2 = second.minutiae[t.second];
  const int dxa = a2.x - a.x, dya = a2.y - a.y;
  const int dxb = b2.x - b.x, dyb = b2.y - b.y;
  if (std::abs(dxb - dxa) >= kMaxOffsetGap || std::abs(dyb - dya) >= kMaxOffsetGap) return;
  if (std::abs(dxa) >= kMaxOffset || std::abs(dya) >= kMaxOffset || std::abs(dxb) >= kMaxOffset ||
      std::abs(dyb) >= kMaxOffset)
    return;
  x_histogram[(dxa + dxb) / 2 + kShiftOffset] += candidate.z;
  y_histogram[(dya + dyb) / 2 + kShiftOffset] += candidate.z;
}

namespace {

constexpr int kBoxBefore = 5;  // bin m sums bins m-5 .. m+4
constexpr int kBoxAfter = 4;
constexpr int kFirstSmoothed = kBoxBefore;
constexpr int kLastSmoothed = kShiftBins - 1 - kBoxBefore;  // 994

}  // namespace

int ShiftPeak(std::array<int32_t, kShiftBins>& histogram) {
  // Bin m becomes the sum of bins m-5 .. m+4 (a running sum) for m = 5 .. 994,
  // 0 at the ends. Votes fill few bins, and the sums vanish away from them:
  // only bins from 4 before the first filled bin to 5 after the last are
  // summed, the rest of the histogram stays 0.
  int low = 0;
  while (low < kShiftBins && histogram[low] == 0) ++low;
  if (low == kShiftBins) return 0;  // nothing voted: all sums 0, no shift
  int high = kShiftBins - 1;
  while (histogram[high] == 0) --high;
  const int from = std::max(kFirstSmoothed, low - kBoxAfter);
  const int to = std::min(kLastSmoothed, high + kBoxBefore);
  std::array<int32_t, kShiftBins> smoothed;
  if (from <= to) {
    int32_t sum = 0;
    for (int k = from - kBoxBefore; k <= from + kBoxAfter; ++k) sum += histogram[k];
    for (int m = from; m <= to; ++m) {
      smoothed[m] = sum;
      if (m + kBoxBefore < kShiftBins) sum += histogram[m + kBoxBefore] - histogram[m - kBoxBefore];
    }
  }
  std::fill(histogram.begin() + low, histogram.begin() + high + 1, 0);
  std::copy(smoothed.begin() + from, smoothed.begin() + std::max(from, to + 1),
            histogram.begin() + from);
  // The first highest bin; bins outside from .. to hold 0, bin 0 among them.
  int peak = 0;
  for (int k = from; k <= to; ++k)
    if (histogram[k] > histogram[peak]) peak = k;
  const int64_t threshold = 2 * int64_t{histogram[peak]} / 3;
  int64_t sw = 0, sk = 0;
  for (int k = peak - 10; k <= peak + 9; ++k) {
    if (k < 0 || k >= kShiftBins || histogram[k] <= threshold) continue;
    sw += histogram[k];
    sk += int64_t{k} * histogram[k];
  }
  return sw == 0 ? 0 : static_cast<int>(sk / sw) - kShiftOffset;
}

void MoveFirstTemplate(const Alignment& alignment, WorkingTemplates& templates) {
  for (int k = 0; k < templates.first.minutia_count; ++k) {
    MatchMinutia& m = templates.first.minutiae[k];
    m.x = static_cast<int16_t>(m.x + alignment.shift_x);
    m.y = static_cast<int16_t>(m.y + alignment.shift_y);
  }
  for (int k = 0; k < templates.first.singular_count; ++k) {
    MatchSingularPoint& p = templates.first.singular[k];
    p.x = static_cast<int16_t>(p.x + alignment.shift_x);
    p.y = static_cast<int16_t>(p.y + alignment.shift_y);
  }
  templates.cx += alignment.shift_x;
  templates.cy += alignment.shift_y;
}

}  // namespace zentrova
