// Every row kernel of every target this build carries and this processor
// runs, against its plain reference: random rows of every width the kernel
// takes, at every alignment offset of 0 .. 31 elements, with runs of the
// edge values (all 0, all at the largest value an input may hold, which
// gives the largest sums). Each output is compared whole, with guard zones
// before and after it, so a write past either end shows too.
#include "image/kernels/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace zentrova::kernels {
namespace {

// The plain references, as a table like the targets' own.
const Kernels kPlain = {
    .binarize = kPlainBinarizeKernels,
    .contrast = kPlainContrastKernels,
    .density = kPlainDensityKernels,
    .energy = kPlainEnergyKernels,
    .front_end = kPlainFrontEndKernels,
    .level = kPlainLevelKernels,
    .mark = kPlainMarkKernels,
    .mean = kPlainMeanKernels,
    .oriented_mean = kPlainOrientedMeanKernels,
    .point = kPlainPointKernels,
    .window = kPlainWindowKernels,
};

constexpr int kOffsets = 32;
constexpr int kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

// The buffers of one call. Two calls built with the same width, offset and
// seed, asking for the same buffers in the same order, get the same inputs.
class Call {
 public:
  Call(int width, int offset, uint32_t seed) : width(width), offset(offset), random_(seed) {
    // Mixed values in half the calls; all 0 or all the largest value in the others.
    switch ((width + offset) % 4) {
      case 2:
        fill_ = Fill::kLargest;
        break;
      case 3:
        fill_ = Fill::kZero;
        break;
      default:
        fill_ = Fill::kMixed;
    }
  }

  // An input of width + extra elements of 0 .. largest, `offset` elements
  // past a 64-byte boundary.
  template <class T>
  T* In(uint32_t largest, int extra = 0) {
    T* values = Place<T>(width + extra, false);
    for (int i = 0; i < width + extra; ++i) values[i] = T(Value(largest));
    return values;
  }

  // An output, guard bytes all round, compared after the call.
  template <class T>
  T* Out(int extra = 0) {
    return Place<T>(width + extra, true);
  }

  // An input the kernel rewrites: compared after the call.
  template <class T>
  T* InOut(uint32_t largest, int extra = 0) {
    return InOutOf<T>(width + extra, largest);
  }

  // The same of n elements.
  template <class T>
  T* InOutOf(int n, uint32_t largest) {
    T* values = Place<T>(n, true);
    for (int i = 0; i < n; ++i) values[i] = T(Value(largest));
    return values;
  }

  // A random number, for inputs with a structure of their own.
  uint32_t Draw() { return random_(); }

  // Kernels' own results, compared too.
  void Result(int64_t value) { results_.push_back(value); }

  // Every byte of the outputs, guards included, and the results.
  std::vector<uint8_t> Written() const {
    std::vector<uint8_t> bytes;
    for (const Placed& placed : placed_)
      if (placed.compared)
        bytes.insert(bytes.end(), placed.storage->begin() + ptrdiff_t(placed.start),
                     placed.storage->begin() + ptrdiff_t(placed.start + placed.length));
    const auto* results = reinterpret_cast<const uint8_t*>(results_.data());
    bytes.insert(bytes.end(), results, results + results_.size() * sizeof(int64_t));
    return bytes;
  }

  const int width;
  const int offset;

 private:
  enum class Fill { kMixed, kZero, kLargest };

  uint32_t Value(uint32_t largest) {
    if (fill_ == Fill::kZero) return 0;
    if (fill_ == Fill::kLargest) return largest;
    // A quarter of the values at either end, so that runs of them occur.
    const uint32_t draw = random_();
    if (draw % 8 == 0) return 0;
    if (draw % 8 == 1) return largest;
    return uint32_t(uint64_t(draw >> 3) * (uint64_t(largest) + 1) >> 29);
  }

  template <class T>
  T* Place(int n, bool compared) {
    constexpr size_t kAlign = 64;
    const size_t before = size_t(offset) * sizeof(T);
    auto storage = std::make_unique<std::vector<uint8_t>>(
        kAlign + before + (size_t(n) + kGuard) * sizeof(T), kGuardByte);
    const auto address = reinterpret_cast<uintptr_t>(storage->data());
    // Compared from the boundary on: the bytes before it differ from call to call.
    const size_t boundary = (kAlign - address % kAlign) % kAlign;
    T* const values = reinterpret_cast<T*>(storage->data() + boundary + before);
    placed_.push_back(
        {std::move(storage), boundary, before + (size_t(n) + kGuard) * sizeof(T), compared});
    return values;
  }

  std::mt19937 random_;
  Fill fill_;
  struct Placed {
    std::unique_ptr<std::vector<uint8_t>> storage;
    size_t start;
    size_t length;
    bool compared;
  };
  std::vector<Placed> placed_;
  std::vector<int64_t> results_;
};

constexpr int32_t kLargestEnergy = kNarrowRowEnergy - 1;

// Four planes of energies for the estimator's kernels.
struct EnergyPlanes {
  explicit EnergyPlanes(Call& c) {
    for (const int32_t*& plane : p) plane = c.In<int32_t>(kLargestEnergy);
  }
  const int32_t* p[4];
};

// Energies of a few levels only (0, B/4, B/2, 3B/4 and the largest, each
// give or take one), so that pair sums tie and the interval choice's order
// decides, and pairs of equal energies give every sampled code.
struct TiedEnergyPlanes {
  explicit TiedEnergyPlanes(Call& c) {
    for (const int32_t*& plane : p) {
      int32_t* const values = c.In<int32_t>(0);
      for (int x = 0; x < c.width; ++x) {
        const uint32_t draw = c.Draw();
        const int32_t level = int32_t(draw % 5) * (kLargestEnergy / 4);
        values[x] = std::clamp<int32_t>(level + int32_t(draw / 5 % 3) - 1, 0, kLargestEnergy);
      }
      plane = values;
    }
  }
  const int32_t* p[4];
};

// Rows of a binary image as the density stages see them: runs of 0 and 255,
// and of 1 and 254, whose 3 x 3 blocks sum to exactly the edge bounds.
const uint8_t* BinaryRow(Call& c) {
  uint8_t* const row = c.In<uint8_t>(0);
  constexpr uint8_t kLevels[] = {0, 1, 254, 255};
  uint8_t level = kLevels[c.Draw() % 4];
  for (int x = 0; x < c.width; ++x) {
    const uint32_t draw = c.Draw();
    if (draw % 4 == 0) level = kLevels[draw / 4 % 4];
    row[x] = level;
  }
  return row;
}

// Window counts of up to `largest` pixels, `part` of them each at most the
// count (`edges` of `counted`, or sums of at most 255 per pixel).
struct Counts {
  Counts(Call& c, uint32_t largest, uint32_t part_per_pixel) {
    int32_t* const whole = c.In<int32_t>(largest);
    int32_t* const parts = c.In<int32_t>(0);
    for (int x = 0; x < c.width; ++x) {
      const uint32_t limit = uint32_t(whole[x]) * part_per_pixel;
      parts[x] = int32_t(c.Draw() % (limit + 1));
      if (c.Draw() % 8 == 0) parts[x] = int32_t(limit);
    }
    counts = whole;
    part = parts;
  }
  const int32_t* counts;
  const int32_t* part;
};

// The share multipliers of every count the multiplier form takes.
const std::vector<uint32_t>& ShareMultipliers() {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> multipliers(size_t(kEdgeShareLimit) + 1, 0);
    for (int64_t n = 1; n <= kEdgeShareLimit; ++n) multipliers[size_t(n)] = EdgeShareMultiplier(n);
    return multipliers;
  }();
  return table;
}

template <class Sum>
DensityWindows<Sum> Windows(Call& c, uint32_t largest_count) {
  DensityWindows<Sum> windows;
  for (int i = 0; i < 3; ++i) {
    const Counts counts(c, largest_count, 255);
    Sum* const sums = c.In<Sum>(0);
    Sum* const window_counts = c.In<Sum>(0);
    for (int x = 0; x < c.width; ++x) {
      sums[x] = Sum(counts.part[x]);
      window_counts[x] = Sum(counts.counts[x]);
    }
    windows.sums[i] = sums;
    windows.counts[i] = window_counts;
  }
  return windows;
}

// An orientation image of `height` rows of c.width codes: runs of nearby
// codes with pixels without a direction, background bits, and now and then
// any byte at all (codes above 119 included).
std::vector<const uint8_t*> OrientationRows(Call& c, int height) {
  std::vector<const uint8_t*> rows;
  const uint32_t base = c.Draw() % kDirectionCodes;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = c.In<uint8_t>(0);
    for (int x = 0; x < c.width; ++x) {
      const uint32_t draw = c.Draw();
      const uint32_t kind = draw % 16;
      row[x] = kind == 0 ? kNoDirection
               : kind == 1
                   ? uint8_t(draw >> 8)
                   : uint8_t((base + uint32_t(x + y) / 8 + draw / 16 % 20) % kDirectionCodes |
                             (kind == 2 ? kBackgroundBit : 0));
    }
    rows.push_back(row);
  }
  return rows;
}

// One row of an oriented-mean pass: random copies of the rows around it,
// zero past the image, all of them in the image or, near the top or bottom,
// only some; the image ending at the row's ends or going on past either;
// codes in runs of nearby directions (within a window of four, of eight, or
// wider; across 119 to 0 too) or of any direction, with pixels to keep,
// pixels without a direction and codes past 119.
void WriteOrientedMeans(const Kernels& k, Call& c) {
  constexpr int kReach = kMaxKernelReach;
  constexpr int kPitch = kOrientedMeanPitch;
  constexpr int kRows = 2 * kReach + 1;
  const int above = c.offset % 4 == 1 ? c.offset % 7 : kReach;
  const int below = c.offset % 4 == 3 ? c.offset / 4 % 7 : kReach;
  // In some calls the image goes on past the row's left or right end (a
  // strip of a wider image), its columns there in the margins.
  const bool open_left = c.offset % 8 == 2 || c.offset % 8 == 6;
  const bool open_right = c.offset % 8 == 4 || c.offset % 8 == 6;
  uint16_t* const cells = c.In<uint16_t>(255, kRows * kPitch - c.width);
  uint16_t* const inside = c.In<uint16_t>(0, kRows * kPitch - c.width);
  for (int r = 0; r < kRows; ++r) {
    for (int i = 0; i < kPitch; ++i) {
      const int x = i - kReach;
      const bool in_image = (x >= 0 || open_left) && (x < c.width || open_right) &&
                            r >= kReach - above && r <= kReach + below;
      if (!in_image) cells[r * kPitch + i] = 0;
      inside[r * kPitch + i] = in_image;
    }
  }
  uint8_t* const codes = c.In<uint8_t>(0);
  const uint32_t base = c.Draw() % kDirectionCodes;
  // Codes anywhere in a quarter of the calls (groups of codes from many
  // windows), else within a few codes of each other.
  const uint32_t spread = c.Draw() % 4 == 0 ? kDirectionCodes : 1 + c.Draw() % 12;
  for (int x = 0; x < c.width; ++x) {
    const uint32_t draw = c.Draw();
    const uint32_t kind = draw % 32;
    codes[x] = kind < 4    ? kKeepPixel
               : kind == 4 ? 127
               : kind == 5
                   ? uint8_t(kDirectionCodes + draw / 32 % 7)
                   : uint8_t((base + uint32_t(x) / 32 + draw / 32 % spread) % kDirectionCodes);
  }
  const bool interior = above == kReach && below == kReach;
  const int begin = interior && !open_left ? kReach : 0;
  const int end = interior ? std::max(begin, c.width - (open_right ? 0 : kReach)) : 0;
  k.oriented_mean.write_row({cells + kReach * kPitch + kReach, inside + kReach * kPitch + kReach,
                             codes, c.InOut<uint8_t>(255)},
                            begin, end, c.width);
}

// One row entering the difference window: four planes of column sums a
// stride apart (any values: they wrap alike), with the terms of a leaving row
// taken off in half the calls.
template <class Column>
void EnterTerms(const Kernels& k, Call& c) {
  const int stride = c.width + c.offset % 5;
  Column* const columns = c.InOut<Column>(Column(~Column{0}), 3 * stride);
  const uint8_t* above = c.In<uint8_t>(255);
  const uint8_t* row = c.In<uint8_t>(255);
  const uint8_t* below = c.In<uint8_t>(255);
  const uint16_t* leaving[kWindowTerms];
  for (const uint16_t*& plane : leaving) plane = c.In<uint16_t>(2 * 255);
  uint16_t* terms[kWindowTerms];
  for (uint16_t*& plane : terms) plane = c.Out<uint16_t>();
  const bool leaves = c.offset % 2 == 0;
  if constexpr (std::is_same_v<Column, uint16_t>) {
    if (leaves) {
      k.window.enter_terms_leaving(terms, columns, stride, leaving, above, row, below, c.width);
    } else {
      k.window.enter_terms(terms, columns, stride, above, row, below, c.width);
    }
  } else if (leaves) {
    k.window.enter_terms_leaving_wide(terms, columns, stride, leaving, above, row, below, c.width);
  } else {
    k.window.enter_terms_wide(terms, columns, stride, above, row, below, c.width);
  }
}

// Four planes of column sums with reach + 1 columns before each and reach
// after, slid across as sums or as energies; reaches from 0 to wider than
// the row. The columns beside the row are zeros (a whole row) in half the
// calls, and column sums in the others (a span within a longer row).
template <class Column>
void SlideTermsAcross(const Kernels& k, Call& c) {
  const int reach = (c.offset * 7 + c.width) % 41;
  const int stride = c.width + 2 * reach + 1;
  const uint32_t largest = std::is_same_v<Column, uint16_t> ? 0xFFFF : 1u << 19;
  // The largest sums, of 81 columns, stay below the energies forms' limit.
  static_assert(81 * (uint64_t{1} << 19) < kDiagonalSumLimit);
  Column* const planes = c.In<Column>(largest, kWindowTerms * stride - c.width);
  const bool whole_row = c.offset / 2 % 2 == 0;
  for (int t = 0; t < kWindowTerms && whole_row; ++t) {
    Column* const plane = planes + t * stride;
    std::fill_n(plane, reach + 1, Column{0});
    std::fill_n(plane + reach + 1 + c.width, reach, Column{0});
  }
  int32_t* out[kWindowTerms];
  for (int32_t*& plane : out) plane = c.Out<int32_t>();
  const Column* const columns = planes + reach + 1;
  const bool energies = c.offset % 2 == 1;
  if constexpr (std::is_same_v<Column, uint16_t>) {
    (energies ? k.window.slide_energies_across : k.window.slide_terms_across)(columns, stride,
                                                                              reach, c.width, out);
  } else {
    (energies ? k.window.slide_energies_across_wide : k.window.slide_terms_across_wide)(
        columns, stride, reach, c.width, out);
  }
}

struct KernelCase {
  const char* name;
  int min_width;
  int max_width;
  std::function<void(const Kernels&, Call&)> run;
};

const KernelCase kKernelCases[] = {
    {"DeviationRow", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* mean = c.In<uint8_t>(255);
       const uint8_t* source = c.In<uint8_t>(255);
       k.contrast.deviation_row(mean, source, c.width, c.Out<uint8_t>());
     }},
    {"StretchRow", 1, 300,
     [](const Kernels& k, Call& c) {
       uint8_t* row = c.InOut<uint8_t>(255);
       const uint8_t* source = c.In<uint8_t>(255);
       const int32_t* deviation = c.In<int32_t>(255);
       c.Result(k.contrast.stretch_row(row, source, deviation, c.width, int16_t(c.offset % 10)));
     }},
    {"StretchRowSmallSpreads", 1, 300,
     [](const Kernels& k, Call& c) {
       // Spreads around the flat limit and small divisors.
       uint8_t* row = c.InOut<uint8_t>(255);
       const uint8_t* source = c.In<uint8_t>(255);
       const int32_t* deviation = c.In<int32_t>(12);
       c.Result(k.contrast.stretch_row(row, source, deviation, c.width, int16_t(c.offset % 10)));
     }},
    {"AddThreeRows", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* up = c.In<uint8_t>(255);
       const uint8_t* current = c.In<uint8_t>(255);
       const uint8_t* down = c.In<uint8_t>(255);
       k.mean.add_three_rows(c.Out<uint16_t>(), up, current, down, c.width);
     }},
    {"WriteRowMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       const int rows = 1 + c.offset % 3;
       const uint16_t* sums = c.In<uint16_t>(255u * uint32_t(rows));
       k.mean.write_row_means(c.Out<uint8_t>(), sums, c.width, rows);
     }},
    {"ByDensity", 1, 300,
     [](const Kernels& k, Call& c) {
       const DensityWindows<int32_t> windows = Windows<int32_t>(c, 5000);
       const uint8_t* old_values = c.In<uint8_t>(255);
       const uint8_t* steer = c.In<uint8_t>(255);
       const uint8_t* codes = c.In<uint8_t>(255);
       const int upper = int(c.Draw() % 300), lower = int(c.Draw() % 300);
       k.binarize.by_density(c.Out<uint8_t>(), old_values, steer, codes, windows, c.width, upper,
                             lower);
     }},
    {"ByDensityNarrow", 1, 300,
     [](const Kernels& k, Call& c) {
       const DensityWindows<uint16_t> windows = Windows<uint16_t>(c, 255);
       const uint8_t* old_values = c.In<uint8_t>(255);
       const uint8_t* steer = c.In<uint8_t>(255);
       const uint8_t* codes = c.In<uint8_t>(255);
       const auto upper = uint16_t(c.Draw() % 257), lower = uint16_t(c.Draw() % 257);
       k.binarize.by_density_narrow(c.Out<uint8_t>(), old_values, steer, codes, windows, c.width,
                                    upper, lower);
     }},
    {"ByMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* in = c.In<uint8_t>(255);
       const uint8_t* codes = c.In<uint8_t>(255);
       const int32_t* small = c.In<int32_t>(255);
       const int32_t* large = c.In<int32_t>(255);
       k.binarize.by_means(c.Out<uint8_t>(), in, codes, small, large, c.width);
     }},
    {"ByNarrowMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* in = c.In<uint8_t>(255);
       const uint8_t* codes = c.In<uint8_t>(255);
       const uint16_t* sums[2];
       const uint32_t* multipliers[2];
       for (int i = 0; i < 2; ++i) {
         const Counts counts(c, 256, 255);
         uint16_t* const window_sums = c.In<uint16_t>(0);
         uint32_t* const window_multipliers = c.In<uint32_t>(0);
         for (int x = 0; x < c.width; ++x) {
           window_sums[x] = uint16_t(counts.part[x]);
           window_multipliers[x] =
               counts.counts[x] == 0 ? 0 : (1u << 24) / uint32_t(counts.counts[x]) + 1;
         }
         sums[i] = window_sums;
         multipliers[i] = window_multipliers;
       }
       k.binarize.by_narrow_means(c.Out<uint8_t>(), in, codes, sums[0], sums[1], multipliers[0],
                                  multipliers[1], c.width);
     }},
    {"MarkEdges", 3, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* above = BinaryRow(c);
       const uint8_t* row = BinaryRow(c);
       const uint8_t* below = BinaryRow(c);
       const uint8_t* codes = c.In<uint8_t>(255);
       uint8_t* counted = c.Out<uint8_t>();
       k.density.mark_edges(above, row, below, codes, c.width, counted, c.Out<uint8_t>());
     }},
    {"WriteDensity", 1, 300,
     [](const Kernels& k, Call& c) {
       // The multiplier form in half the calls, with counts it covers.
       const bool multiplied = c.offset % 2 == 0;
       const Counts counts(c, multiplied ? uint32_t(kEdgeShareLimit) : 100000, 1);
       const uint8_t* codes = c.In<uint8_t>(255);
       k.density.write_density(c.InOut<uint8_t>(255), codes, counts.counts, counts.part, c.width,
                               multiplied ? ShareMultipliers().data() : nullptr);
     }},
    {"MoveMarkColumns", 1, 300,
     [](const Kernels& k, Call& c) {
       // Entering and leaving marks, either left out in a third of the calls.
       const uint8_t* marks[4];
       for (const uint8_t*& row : marks) row = c.In<uint8_t>(1);
       const int form = c.offset % 3;
       k.density.move_mark_columns(c.InOut<uint32_t>(0xFFFFFFFF), form == 2 ? nullptr : marks[0],
                                   form == 2 ? nullptr : marks[1], form == 1 ? nullptr : marks[2],
                                   form == 1 ? nullptr : marks[3], c.width);
     }},
    {"WritePackedDensity", 1, 300,
     [](const Kernels& k, Call& c) {
       // As WriteDensity, counted + edges x 2^16 in one lane.
       const bool multiplied = c.offset % 2 == 0;
       const Counts counts(c, multiplied ? uint32_t(kEdgeShareLimit) : 0xFFFF, 1);
       uint32_t* const sums = c.In<uint32_t>(0);
       for (int x = 0; x < c.width; ++x)
         sums[x] = uint32_t(counts.counts[x]) | uint32_t(counts.part[x]) << 16;
       const uint8_t* codes = c.In<uint8_t>(255);
       k.density.write_packed_density(c.InOut<uint8_t>(255), codes, sums, c.width,
                                      multiplied ? ShareMultipliers().data() : nullptr);
     }},
    {"CountForeground", 1, 300,
     [](const Kernels& k, Call& c) {
       const RowForeground row = k.density.count_foreground(c.In<uint8_t>(255), c.width);
       c.Result(row.count);
       c.Result(row.column_sum);
     }},
    {"CountEdges", 3, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* above = BinaryRow(c);
       const uint8_t* row = BinaryRow(c);
       const uint8_t* below = BinaryRow(c);
       const uint8_t* codes = c.In<uint8_t>(255);
       const int left = 1 + int(c.Draw() % uint32_t(c.width - 2));
       const int right = left + int(c.Draw() % uint32_t(c.width - 1 - left));
       const RowEdges edges = k.density.count_edges(codes, above, row, below, left, right);
       c.Result(edges.foreground);
       c.Result(edges.edges);
     }},
    {"MajorityRow", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint16_t* sums = c.In<uint16_t>(3 * 255);
       const auto white_sum = uint16_t(c.offset % 2 == 0 ? 1152 : c.Draw() % 2296);
       k.mean.majority_row(c.InOut<uint8_t>(255), sums, c.width, white_sum);
     }},
    {"CodesForPass", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* codes = c.In<uint8_t>(255);
       uint8_t* levels = c.InOut<uint8_t>(255);
       const RowPass pass = k.level.codes_for_pass(codes, levels, c.Out<uint8_t>(), c.width);
       c.Result(pass.smoothed);
       c.Result(pass.pending);
     }},
    {"MergeLevels", 1, 300,
     [](const Kernels& k, Call& c) {
       // Rising steps from a base, levels up to 7.
       LevelSteps steps;
       steps.base = uint8_t(c.Draw() % 8);
       for (size_t i = 0; i < steps.at.size(); ++i) {
         steps.at[i] = uint8_t(c.Draw());
         steps.weight[i] = i < size_t(7 - steps.base) ? uint8_t(c.Draw() % 2) : 0;
       }
       uint8_t* codes = c.InOut<uint8_t>(255);
       uint8_t* levels = c.InOut<uint8_t>(255);
       const uint8_t* fresh = c.In<uint8_t>(127);
       const uint8_t* coherence = c.In<uint8_t>(255);
       k.level.merge_levels(codes, levels, fresh, coherence, steps, c.width);
     }},
    {"MarkClear", 1, 300,
     [](const Kernels& k, Call& c) {
       const int limit = int(c.Draw() % 300) - 20;
       k.mark.mark_clear(c.In<uint8_t>(255), c.width, limit, c.Out<uint8_t>());
     }},
    {"MarkUnclear", 1, 300,
     [](const Kernels& k, Call& c) {
       const int32_t* clear = c.In<int32_t>(1000);
       k.mark.mark_unclear(c.InOut<uint8_t>(255), clear, c.width, int32_t(c.Draw() % 1000));
     }},
    {"MarkUnclearNarrow", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint16_t* clear = c.In<uint16_t>(0xFFFF);
       k.mark.mark_unclear_narrow(c.InOut<uint8_t>(255), clear, c.width, uint16_t(c.Draw()));
     }},
    {"WhitenBackground", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* marks = c.In<uint8_t>(255);
       k.mark.whiten_background(c.InOut<uint8_t>(255), marks, c.width);
     }},
    {"AddBlockTerms", 3, 300,
     [](const Kernels& k, Call& c) {
       // A block row of rows first .. last (none to sixteen), with a row
       // above and below, as the block orientation takes them.
       std::vector<const uint8_t*> rows;
       for (int y = 0; y < kBlockSize + 2; ++y) rows.push_back(c.In<uint8_t>(255));
       const int first = 1 + int(c.Draw() % kBlockSize);
       const int last = first - 1 + int(c.Draw() % uint32_t(kBlockSize + 2 - first));
       const int columns = 1 + int(c.Draw() % uint32_t((c.width + kBlockSize - 1) / kBlockSize));
       const int last_x = std::min(columns * kBlockSize, c.width - 1) - 1;
       uint16_t* sums = c.In<uint16_t>(0, 4 * columns * kBlockSize);
       // Sums of blocks above 2^16, as the blocks of earlier block rows hold.
       auto* blocks = reinterpret_cast<DifferenceSums*>(c.InOutOf<int32_t>(4 * columns, 100000));
       k.front_end.add_block_terms(rows.data(), first, last, last_x, columns, sums, blocks);
     }},
    {"SaturatedRuns", 1, 300,
     [](const Kernels& k, Call& c) {
       // Columns of 0, 255 and another value that change from row to row
       // now and then, so that runs of every length end in every way.
       const int height = 2 + int(c.Draw() % 20);
       std::vector<const uint8_t*> rows;
       constexpr uint8_t kLevels[] = {0, 255, 7};
       for (int y = 0; y < height; ++y) {
         uint8_t* row = c.In<uint8_t>(0);
         for (int x = 0; x < c.width; ++x) {
           const uint32_t draw = c.Draw();
           row[x] = y > 0 && draw % 8 != 0 ? rows.back()[x] : kLevels[draw / 8 % 3];
         }
         rows.push_back(row);
       }
       const int first = int(c.Draw() % uint32_t(c.width));
       const int n = 1 + int(c.Draw() % uint32_t(std::min(kSaturatedRunColumns, c.width - first)));
       const int steps = int(c.Draw() % uint32_t(height));
       int32_t* top = c.Out<int32_t>();
       k.front_end.saturated_runs(rows.data(), height, first, n, steps, 1 + c.offset % 6, top,
                                  c.Out<int32_t>());
     }},
    {"MedianRange", 3, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* above = c.In<uint8_t>(255);
       const uint8_t* row = c.In<uint8_t>(255);
       const uint8_t* below = c.In<uint8_t>(255);
       const int first = 1 + int(c.Draw() % uint32_t(c.width - 2));
       const int last = first + int(c.Draw() % uint32_t(c.width - first));
       const ByteRange start = c.offset % 2 == 0 ? ByteRange{} : ByteRange{100, 150};
       const ByteRange range = k.front_end.median_range(start, above, row, below, first, last);
       c.Result(range.lo);
       c.Result(range.hi);
     }},
    {"OrientationDeviation", 1, 300,
     [](const Kernels& k, Call& c) {
       const int height = 1 + int(c.Draw() % 30);
       const std::vector<const uint8_t*> rows = OrientationRows(c, height);
       const int x = int(c.Draw() % uint32_t(c.width));
       const int y = int(c.Draw() % uint32_t(height));
       const int radius = int(c.Draw() % 13);
       c.Result(k.point.orientation_deviation(rows.data(), c.width, height, x, y, radius));
     }},
    {"SixteenDisagreements", 20, 300,
     [](const Kernels& k, Call& c) {
       const int height = 5 + int(c.Draw() % 10);
       const std::vector<const uint8_t*> rows = OrientationRows(c, height);
       const int x = 2 + int(c.Draw() % uint32_t(c.width - 19));
       const int y = 2 + int(c.Draw() % uint32_t(height - 4));
       int* values = c.Out<int>();
       k.point.sixteen_disagreements(rows.data(), y, x, values);
     }},
    {"CrossingMask", 1, kCrossingMaskRun,
     [](const Kernels& k, Call& c) {
       // Ridge pixels (0) among others, a pixel more on either side.
       uint8_t* rows[3];
       for (uint8_t*& row : rows) {
         row = c.In<uint8_t>(0, 2);
         for (int x = 0; x < c.width + 2; ++x) row[x] = c.Draw() % 3 == 0 ? kRidgePixel : 255;
       }
       // Endings; endings and bifurcations; crossing numbers of 2.
       constexpr uint8_t kWanted[][2] = {{1, 0}, {3, 2}, {2, 0}};
       const auto& [wanted, ignored] = kWanted[c.offset % 3];
       c.Result(int64_t(
           k.point.crossing_mask(rows[0] + 1, rows[1] + 1, rows[2] + 1, c.width, wanted, ignored)));
     }},
    // The energy kernels, on energies below kNarrowRowEnergy.
    {"DiagonalEnergies", 1, 300,
     [](const Kernels& k, Call& c) {
       k.energy.diagonal_energies(c.InOut<int32_t>(kLargestEnergy), c.width);
     }},
    {"Codes", 1, 300,
     [](const Kernels& k, Call& c) {
       const EnergyPlanes e(c);
       k.energy.codes(e.p[0], e.p[1], e.p[2], e.p[3], c.width, c.Out<int32_t>());
     }},
    {"CodesAndCoherence", 1, 300,
     [](const Kernels& k, Call& c) {
       const EnergyPlanes e(c);
       // No weak rule, or one that holds for about half the pixels.
       const int32_t weak = c.offset % 2 == 0 ? -1 : kLargestEnergy / 2;
       int32_t* codes = c.Out<int32_t>();
       k.energy.codes_and_coherence(e.p[0], e.p[1], e.p[2], e.p[3], c.width, codes,
                                    c.Out<int32_t>(), weak);
     }},
    {"CodesOfTiedEnergies", 1, 300,
     [](const Kernels& k, Call& c) {
       const TiedEnergyPlanes e(c);
       k.energy.codes(e.p[0], e.p[1], e.p[2], e.p[3], c.width, c.Out<int32_t>());
     }},
    {"CodesAndCoherenceOfTiedEnergies", 1, 300,
     [](const Kernels& k, Call& c) {
       const TiedEnergyPlanes e(c);
       int32_t* codes = c.Out<int32_t>();
       k.energy.codes_and_coherence(e.p[0], e.p[1], e.p[2], e.p[3], c.width, codes,
                                    c.Out<int32_t>(), c.offset % 2 == 0 ? -1 : kLargestEnergy / 2);
     }},
    {"Anisotropy", 1, 300,
     [](const Kernels& k, Call& c) {
       const EnergyPlanes e(c);
       k.energy.anisotropy(e.p[0], e.p[1], e.p[2], e.p[3], c.width, c.Out<int32_t>());
     }},
    {"Flatness", 1, 300,
     [](const Kernels& k, Call& c) {
       const EnergyPlanes e(c);
       k.energy.flatness(e.p[0], e.p[1], e.p[2], e.p[3], c.width, c.Out<int32_t>());
     }},
    {"PackBytes", 1, 300,
     [](const Kernels& k, Call& c) {
       const int32_t* values = c.In<int32_t>(kLargestEnergy);
       k.energy.pack_bytes(c.Out<uint8_t>(), values, c.width);
     }},
    {"MarkBytes", 1, 300,
     [](const Kernels& k, Call& c) {
       uint8_t* out = c.InOut<uint8_t>(255);
       k.energy.mark_bytes(out, c.In<int32_t>(1), c.width);
     }},
    {"WriteOrientedMeans", kOrientedMeanGroup, kOrientedMeanPitch - 2 * kMaxKernelReach,
     WriteOrientedMeans},
    {"WidenRowTwice", 1, 300,
     [](const Kernels& k, Call& c) {
       const uint8_t* pixels = c.In<uint8_t>(255);
       uint16_t* first = c.Out<uint16_t>();
       k.oriented_mean.widen_twice(pixels, c.width, first, c.Out<uint16_t>());
     }},
    // The window engine's kernels: 16-bit rows of sums up to 2^16 - 1 (the
    // running totals wrap), 32-bit column sums of up to 2^23 rows of bytes.
    {"RunningTotals", 1, 300,
     [](const Kernels& k, Call& c) {
       k.window.running_totals(c.In<uint16_t>(0xFFFF), c.width, c.Out<uint16_t>());
     }},
    {"RunningTotalsOfBytes", 1, 300,
     [](const Kernels& k, Call& c) {
       k.window.running_totals_of_bytes(c.In<uint8_t>(255), c.width, c.Out<uint16_t>());
     }},
    {"SpanSums", 1, 300,
     [](const Kernels& k, Call& c) {
       const int span = 1 + c.offset % 17;
       k.window.span_sums(c.In<uint16_t>(0xFFFF, span), span, c.width, c.Out<uint16_t>());
     }},
    {"AddWords", 1, 300,
     [](const Kernels& k, Call& c) {
       uint16_t* sums = c.InOut<uint16_t>(0xFFFF);
       k.window.add_words(sums, c.In<uint16_t>(0xFFFF), c.width);
     }},
    {"SubtractWords", 1, 300,
     [](const Kernels& k, Call& c) {
       uint16_t* sums = c.InOut<uint16_t>(0xFFFF);
       k.window.subtract_words(sums, c.In<uint16_t>(0xFFFF), c.width);
     }},
    {"ReplaceWords", 1, 300,
     [](const Kernels& k, Call& c) {
       uint16_t* sums = c.InOut<uint16_t>(0xFFFF);
       const uint16_t* leaving = c.In<uint16_t>(0xFFFF);
       k.window.replace_words(sums, leaving, c.In<uint16_t>(0xFFFF), c.width);
     }},
    {"AddBytes", 1, 300,
     [](const Kernels& k, Call& c) {
       int32_t* columns = c.InOut<int32_t>(255u << 23);
       k.window.add_bytes(columns, c.In<uint8_t>(255), c.width);
     }},
    {"SubtractBytes", 1, 300,
     [](const Kernels& k, Call& c) {
       int32_t* columns = c.InOut<int32_t>(255u << 23);
       k.window.subtract_bytes(columns, c.In<uint8_t>(255), c.width);
     }},
    {"ReplaceBytes", 1, 300,
     [](const Kernels& k, Call& c) {
       int32_t* columns = c.InOut<int32_t>(255u << 23);
       const uint8_t* leaving = c.In<uint8_t>(255);
       k.window.replace_bytes(columns, leaving, c.In<uint8_t>(255), c.width);
     }},
    {"SlideAcross", 1, 300,
     [](const Kernels& k, Call& c) {
       // Reaches of none up to wider than the row, between margins of zeros.
       const int reach = (c.offset * 11 + c.width) % 320;
       int32_t* padded = c.In<int32_t>(255u << 12, 2 * reach + 1);
       std::fill_n(padded, reach + 1, 0);
       std::fill_n(padded + reach + 1 + c.width, reach, 0);
       k.window.slide_across(padded + reach + 1, reach, c.width, c.Out<int32_t>());
     }},
    {"NarrowMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       const Counts counts(c, 256, 255);
       uint32_t* const multipliers = c.In<uint32_t>(0);
       int32_t* const sums = c.InOut<int32_t>(0);
       for (int x = 0; x < c.width; ++x) {
         multipliers[x] =
             counts.counts[x] == 0
                 ? 0
                 : MeanReciprocal::Multiplier(counts.counts[x], MeanReciprocal::kNarrowShift);
         sums[x] = counts.part[x];
       }
       k.window.narrow_means(multipliers, c.width, sums);
     }},
    {"WideMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       const int64_t largest = 257 + int64_t(c.offset) * 4000;
       const int shift = MeanReciprocal::Shift(largest);
       const Counts counts(c, uint32_t(largest), 255);
       uint32_t* const multipliers = c.In<uint32_t>(0);
       int32_t* const sums = c.InOut<int32_t>(0);
       for (int x = 0; x < c.width; ++x) {
         multipliers[x] =
             counts.counts[x] == 0 ? 0 : MeanReciprocal::Multiplier(counts.counts[x], shift);
         sums[x] = counts.part[x];
       }
       k.window.wide_means(multipliers, shift, c.width, sums);
     }},
    {"WideMeansOfAnyProducts", 1, 300,
     [](const Kernels& k, Call& c) {
       // Every 32-bit sum and multiplier, the 64-bit product shifted down
       // by 1 .. 63.
       const int shift = 1 + (c.offset * 7 + c.width) % 63;
       const uint32_t* const multipliers = c.In<uint32_t>(0xFFFFFFFFu);
       k.window.wide_means(multipliers, shift, c.width, c.InOut<int32_t>(0xFFFFFFFFu));
     }},
    {"StoreMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       k.window.store_means(c.Out<uint8_t>(), c.In<int32_t>(255), c.width);
     }},
    {"StoreNarrowMeans", 1, 300,
     [](const Kernels& k, Call& c) {
       // Window sums of up to 256 pixels with their counts' multipliers.
       const Counts counts(c, 256, 255);
       uint16_t* const sums = c.In<uint16_t>(0);
       uint32_t* const multipliers = c.In<uint32_t>(0);
       for (int x = 0; x < c.width; ++x) {
         sums[x] = uint16_t(counts.part[x]);
         multipliers[x] =
             counts.counts[x] == 0
                 ? 0
                 : MeanReciprocal::Multiplier(counts.counts[x], MeanReciprocal::kNarrowShift);
       }
       k.window.store_narrow_means(c.Out<uint8_t>(), sums, multipliers, c.width);
     }},
    {"StoreNarrowMeansOfAnyProducts", 1, 300,
     [](const Kernels& k, Call& c) {
       // Every 16-bit sum and 32-bit multiplier: the top byte of their
       // product's low 32 bits.
       const uint16_t* const sums = c.In<uint16_t>(0xFFFF);
       const uint32_t* const multipliers = c.In<uint32_t>(0xFFFFFFFFu);
       k.window.store_narrow_means(c.Out<uint8_t>(), sums, multipliers, c.width);
     }},
    {"EnterTerms", 3, 300, [](const Kernels& k, Call& c) { EnterTerms<uint16_t>(k, c); }},
    {"EnterTermsWide", 3, 300, [](const Kernels& k, Call& c) { EnterTerms<uint32_t>(k, c); }},
    {"SlideTermsAcross", 1, 300,
     [](const Kernels& k, Call& c) { SlideTermsAcross<uint16_t>(k, c); }},
    {"SlideTermsAcrossWide", 1, 300,
     [](const Kernels& k, Call& c) { SlideTermsAcross<uint32_t>(k, c); }},
};

struct KernelOnTarget {
  KernelTarget target;
  const KernelCase* kernel;
  friend void PrintTo(const KernelOnTarget& k, std::ostream* os) {
    *os << k.kernel->name << " on " << TargetName(k.target);
  }
};

class EveryKernelOnEveryTarget : public testing::TestWithParam<KernelOnTarget> {};

TEST_P(EveryKernelOnEveryTarget, MatchesPlainReferenceAtEveryWidthAndOffset) {
  const auto [target, kernel] = GetParam();
  if (!ProcessorRuns(target)) GTEST_SKIP() << "this processor does not run " << TargetName(target);
  const Kernels* fast = KernelsFor(target);
  ASSERT_NE(fast, nullptr);
  for (int width = kernel->min_width; width <= kernel->max_width; ++width) {
    for (int offset = 0; offset < kOffsets; ++offset) {
      const uint32_t seed = uint32_t(width * kOffsets + offset);
      Call expected(width, offset, seed);
      kernel->run(kPlain, expected);
      Call actual(width, offset, seed);
      kernel->run(*fast, actual);
      ASSERT_EQ(actual.Written(), expected.Written())
          << kernel->name << " on " << TargetName(target) << ", width " << width << ", offset "
          << offset;
    }
  }
}

std::vector<KernelOnTarget> EveryCompiledPair() {
  std::vector<KernelOnTarget> pairs;
  for (const KernelTarget target : CompiledTargets())
    for (const KernelCase& kernel : kKernelCases) pairs.push_back({target, &kernel});
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernelOnEveryTarget, testing::ValuesIn(EveryCompiledPair()),
                         [](const testing::TestParamInfo<KernelOnTarget>& info) {
                           return std::string(TargetName(info.param.target)) + "_" +
                                  info.param.kernel->name;
                         });

// The best table is the widest this build carries and this processor runs.
TEST(BestKernels, IsTheWidestTargetTheProcessorRuns) {
  const Kernels* widest = nullptr;
  for (const KernelTarget target : CompiledTargets())
    if (ProcessorRuns(target)) widest = KernelsFor(target);
  EXPECT_EQ(&BestKernels(), widest);
  EXPECT_EQ(CompiledTargets().front(), KernelTarget::kBaseline);
}

}  // namespace
}  // namespace zentrova::kernels
