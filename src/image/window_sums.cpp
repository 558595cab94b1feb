/*
 * Builds the window engine and does its per-row work. Narrow and Wide take all their planes up
 * front and refuse sizes whose sums would not fit, so the per-row methods check neither memory nor
 * overflow. As MoveTo steps down the image, the narrow engine puts entering rows through Enter and
 * then slides its sums with Slide, while the wide one updates column sums with the byte methods
 * and sums across them in Sums. Either way, a change in a band's height rewrites the counts and
 * marks the multipliers stale, and the next MeanMultipliers call works them out again.
 */
#include "image/window_sums.h"

#include <algorithm>
#include <limits>

#include "image/kernels/kernels.h"

namespace zentrova {
namespace {

// counts[x] = rows x columns[x], in the engine's count width.
template <class Count>
void CountsOfBand(int32_t rows, const Count* __restrict columns, int width,
                  Count* __restrict counts) {
  // A clipped window is a rectangle, so its count is a product: a corner window of 3 rows and 2
  // columns holds 6 pixels. The cast to 16 bits loses nothing, because Narrow refuses windows of
  // more than 0xFFFF pixels.
  for (int x = 0; x < width; ++x) counts[x] = Count(rows * columns[x]);
}

}  // namespace

int64_t WindowSums::LargestWindow(int width, int height, int radius) {
  // Widened before doubling, so that a huge radius cannot overflow. Radius 3 on a 10 x 4 image
  // gives side 7 and 7 x 4 = 28 pixels.
  const int64_t side = 2 * int64_t{std::max(radius, 0)} + 1;
  return std::min<int64_t>(side, width) * std::min<int64_t>(side, height);
}

// False for a bad window count or a negative size; a width or height of 0 is accepted.
bool WindowSums::Place(int width, int height, const Radii& radii, int windows) {
  if (windows < 1 || windows > kMaxWindows || width < 0 || height < 0) return false;
  kernels_ = &kernels::BestKernels().window;
  width_ = width;
  height_ = height;
  windows_ = windows;
  for (int k = 0; k < windows; ++k) {
    // A radius as long as the larger side already covers the whole image from any pixel, so
    // clipping it changes no window and keeps y + radius and the ring size small.
    const int radius = std::clamp(radii[size_t(k)], 0, std::max(width, height));
    radii_[size_t(k)] = radius;
    // Radius 5 in a row of width 4 has reach 3, while the band of rows still slides by the full
    // radius.
    reaches_[size_t(k)] = std::min(radius, std::max(width - 1, 0));
    pad_ = std::max(pad_, reaches_[size_t(k)]);
    deepest_ = std::max(deepest_, radius);
  }
  return true;
}

// Columns inside the clipped window of every column, for every window.
template <class Count>
bool WindowSums::PlaceWindowColumns(Plane<Count>& plane, Workspace& workspace) const {
  std::optional<Plane<Count>> columns = Plane<Count>::New(width_, windows_, 0, 0, workspace);
  if (!columns) return false;
  plane = std::move(*columns);
  for (int k = 0; k < windows_; ++k) {
    const int reach = reaches_[size_t(k)];
    Count* const row = plane.Row(k);
    // Width 5 and reach 2 give 3, 4, 5, 4, 3.
    for (int x = 0; x < width_; ++x)
      row[x] = Count(std::min(x + reach, width_ - 1) - std::max(x - reach, 0) + 1);
  }
  return true;
}

std::optional<WindowSums> WindowSums::Narrow(int width, int height, const Radii& radii, int windows,
                                             int largest_value, Workspace& workspace) {
  WindowSums s;
  s.narrow_ = true;
  if (!s.Place(width, height, radii, windows) ||
      !s.PlaceWindowColumns(s.narrow_window_columns_, workspace))
    return std::nullopt;
  // At least 1, so that the test below bounds the pixel counts as well as the sums.
  const int64_t value = std::max(largest_value, 1);
  bool means = true;
  for (int k = 0; k < windows; ++k) {
    const int64_t largest = LargestWindow(width, height, s.radii_[size_t(k)]);
    // With 8-bit values, radius 7 passes (225 x 255 = 57375) and radius 8 does not (289 x 255 =
    // 73695). Blocks already taken stay taken until the caller's Scope ends.
    if (largest * value > 0xFFFF) return std::nullopt;
    means = means && largest <= MeanReciprocal::kNarrowLimit;
    s.shifts_[size_t(k)] = MeanReciprocal::kNarrowShift;
  }
  // A row leaves the deepest window 2 r + 1 rows after it entered.
  s.ring_rows_ = std::clamp(2 * s.deepest_ + 2, 1, std::max(height, 1));
  std::optional<Plane<uint16_t>> totals =
      Plane<uint16_t>::New(width + 2 * s.pad_ + 1, 1, 0, 0, workspace);
  std::optional<Plane<uint16_t>> ring =
      Plane<uint16_t>::New(width, windows * s.ring_rows_, 0, 0, workspace);
  std::optional<Plane<uint16_t>> sums = Plane<uint16_t>::New(width, windows, 0, 0, workspace);
  std::optional<Plane<uint16_t>> counts = Plane<uint16_t>::New(width, windows, 0, 0, workspace);
  std::optional<Plane<uint32_t>> multipliers;
  if (means) multipliers = Plane<uint32_t>::New(width, windows, 0, 0, workspace);
  if (!totals || !ring || !sums || !counts || (means && !multipliers)) return std::nullopt;
  s.totals_ = std::move(*totals);
  s.ring_ = std::move(*ring);
  s.narrow_sums_ = std::move(*sums);
  s.narrow_counts_ = std::move(*counts);
  if (means) {
    s.multipliers_ = std::move(*multipliers);
    s.has_multipliers_ = true;
  }
  return s;
}

std::optional<WindowSums> WindowSums::Wide(int width, int height, const Radii& radii, int windows,
                                           Workspace& workspace) {
  WindowSums s;
  if (!s.Place(width, height, radii, windows) ||
      !s.PlaceWindowColumns(s.wide_window_columns_, workspace))
    return std::nullopt;
  std::optional<Plane<int32_t>> counts = Plane<int32_t>::New(width, windows, 0, 0, workspace);
  std::optional<Plane<uint32_t>> multipliers =
      Plane<uint32_t>::New(width, windows, 0, 0, workspace, false);
  if (!counts || !multipliers) return std::nullopt;
  s.wide_counts_ = std::move(*counts);
  s.multipliers_ = std::move(*multipliers);
  s.has_multipliers_ = true;
  for (int k = 0; k < windows; ++k) {
    // The largest window must keep its sum of 8-bit values inside 31 bits.
    const int64_t largest = LargestWindow(width, height, s.radii_[size_t(k)]);
    // This allows 8421504 pixels: on a large image radius 1450 (2901 x 2901) fits and radius 1451
    // does not.
    if (largest > std::numeric_limits<int32_t>::max() / 255) return std::nullopt;
    const int shift = MeanReciprocal::Shift(largest);
    s.shifts_[size_t(k)] = shift;
    const int reach = s.reaches_[size_t(k)];
    std::optional<Plane<int32_t>> columns =
        Plane<int32_t>::New(width, 1, reach + 1, reach, workspace);
    if (!columns) return std::nullopt;
    s.wide_columns_[size_t(k)] = std::move(*columns);
    // Stays valid when s is moved out, since it points into workspace memory and not into s.
    s.column_rows_[size_t(k)] = s.wide_columns_[size_t(k)].Row(0);
    if (largest <= kCachedCounts && shift > 0) {
      // One entry more than the largest count, so that a count is its own index.
      std::optional<Plane<uint32_t>> cache =
          Plane<uint32_t>::New(int(largest) + 1, 1, 0, 0, workspace);
      if (!cache) return std::nullopt;
      s.by_count_[size_t(k)] = std::move(*cache);
    }
    // The band is still empty here, so this sets the counts to 0 and marks the multipliers stale,
    // which makes the first request fill them.
    s.UpdateCounts(k);
  }
  return s;
}

// Row sums of the entering row for every window, from one running total of
// the row between pad_ zeros on each side (so windows clip at the ends).
void WindowSums::Enter(const uint8_t* values) {
  uint16_t* const totals = totals_.Row(0);
  // totals[i] is the total of the first i values of the padded row:
  // totals[0 .. pad_] = 0, and the row's whole total after it.
  std::fill_n(totals, pad_ + 1, uint16_t{0});
  kernels_->running_totals_of_bytes(values, width_, totals + pad_ + 1);
  // Repeating the row's total makes columns past the right end add nothing to a span.
  std::fill_n(totals + pad_ + 1 + width_, pad_, totals[pad_ + width_]);
  // MoveTo raises entered_ after this call returns, so here it is still the index of the row being
  // entered.
  const int row = (entered_ % ring_rows_) * windows_;
  for (int k = 0; k < windows_; ++k) {
    const int reach = reaches_[size_t(k)];
    // A span sum is the difference of two totals. Values 3 5 2 7 with pad 1 give totals 0 0 3 8 10
    // 17 17; at reach 1 column 0 gets 8 - 0 = 8 and column 3 gets 17 - 8 = 9. A smaller reach
    // starts further into the padding.
    kernels_->span_sums(totals + pad_ - reach, 2 * reach + 1, width_, ring_.Row(row + k));
  }
}

// Slides window k's band of row sums to rows y - r .. y + r (clipped).
void WindowSums::Slide(int k, int y) {
  uint16_t* const sums = narrow_sums_.Row(k);
  // The leaving row must not have been overwritten by the entering one. With radius 1 and 4 ring
  // rows, moving to y = 5 adds row 6 from slot 2 and drops row 3 from slot 3.
  const auto row_sums = [&](int i) { return ring_.Row((i % ring_rows_) * windows_ + k); };
  const bool changed = bands_[size_t(k)].MoveTo(
      y, radii_[size_t(k)], height_,
      [&](int leaving, int entering) {
        kernels_->replace_words(sums, row_sums(leaving), row_sums(entering), width_);
      },
      [&](int entering) { kernels_->add_words(sums, row_sums(entering), width_); },
      [&](int leaving) { kernels_->subtract_words(sums, row_sums(leaving), width_); });
  // Away from the top and bottom one row replaces another, so the counts and their multipliers
  // stay valid.
  if (changed) {
    CountsOfBand(bands_[size_t(k)].rows(), narrow_window_columns_.Row(k), width_,
                 narrow_counts_.Row(k));
    multipliers_stale_[size_t(k)] = true;
  }
}

void WindowSums::AddBytes(int32_t* columns, const uint8_t* values) const {
  kernels_->add_bytes(columns, values, width_);
}
void WindowSums::SubtractBytes(int32_t* columns, const uint8_t* values) const {
  kernels_->subtract_bytes(columns, values, width_);
}
// Both pointers must be readable at once: MoveTo asks for the leaving row, then the entering one,
// before the columns change.
void WindowSums::ReplaceBytes(int32_t* columns, const uint8_t* leaving,
                              const uint8_t* entering) const {
  kernels_->replace_bytes(columns, leaving, entering, width_);
}

// Called only when the band's height changes (near the top and bottom).
void WindowSums::UpdateCounts(int k) {
  CountsOfBand(bands_[size_t(k)].rows(), wide_window_columns_.Row(k), width_, wide_counts_.Row(k));
  multipliers_stale_[size_t(k)] = true;
}

void WindowSums::Sums(int k, int32_t* out) const {
  const int reach = reaches_[size_t(k)];
  kernels_->slide_across(wide_columns_[size_t(k)].Row(0), reach, width_, out);
}

// Works in place: out first receives the sums, then the means replace them. The shift fixed by
// Wide picks the method, and shift 0 means plain division.
void WindowSums::Means(int k, int32_t* out) {
  Sums(k, out);
  const int shift = shifts_[size_t(k)];
  const uint32_t* const multipliers = MeanMultipliers(k);
  if (shift == MeanReciprocal::kNarrowShift) {
    kernels_->narrow_means(multipliers, width_, out);
  } else if (shift > 0) {
    kernels_->wide_means(multipliers, shift, width_, out);
  } else {
    const int32_t* const counts = Counts(k);
    for (int x = 0; x < width_; ++x) out[x] /= counts[x];
  }
}

// The counts of a row change only near its ends, and the same counts recur
// from row to row, so few multipliers are divided out.
void WindowSums::UpdateMultipliers(int k) {
  // For width 100, reach 2 and a band of 5 rows the counts run 15, 20, 25 ... 25, 20, 15, so this
  // is asked five times.
  const auto multiplier_of = [&](int64_t count) { return Multiplier(k, count); };
  if (narrow_) {
    FillMultipliers(narrow_counts_.Row(k), width_, reaches_[size_t(k)], multipliers_.Row(k),
                    multiplier_of);
  } else {
    FillMultipliers(wide_counts_.Row(k), width_, reaches_[size_t(k)], multipliers_.Row(k),
                    multiplier_of);
  }
  multipliers_stale_[size_t(k)] = false;
}

uint32_t WindowSums::Multiplier(int k, int64_t count) {
  const int shift = shifts_[size_t(k)];
  if (count <= 0 || shift == 0) return 0;
  Plane<uint32_t>& cache = by_count_[size_t(k)];
  // The narrow engine makes no cache, and neither does Wide for windows above kCachedCounts, so
  // those multipliers are worked out on each request.
  if (cache.height() == 0) return MeanReciprocal::Multiplier(count, shift);
  uint32_t& cached = cache.Row(0)[count];
  if (cached == 0) cached = MeanReciprocal::Multiplier(count, shift);
  return cached;
}

}  // namespace zentrova
