#include "extract/enhance/oriented_mean.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "extract/enhance/direction_kernels.h"

namespace zentrova {
namespace {

bool HasKernel(int code) {
  return code >= 0 && code < kDirectionCodes;
}

// The interior means of pixels x0 .. x1 - 1 of row y, all at least
// kMaxKernelReach pixels from every edge, with the kernel of one code: its
// offsets and weights are constants here, and each stored tap's two rows are
// looked up once for the run.
template <int Code, size_t... Tap>
void KernelRunOf(const uint8_t* const* rows, int y, int x0, int x1, uint8_t* __restrict out,
                 std::index_sequence<Tap...>) {
  constexpr DirectionKernel k = KernelForCode(Code);
  const uint8_t* const centre = rows[y];
  const uint8_t* const first[] = {rows[y + k.dy[Tap]] + k.dx[Tap]...};
  const uint8_t* const mirror[] = {rows[y - k.dy[Tap]] - k.dx[Tap]...};
  for (int x = x0; x < x1; ++x) {
    uint32_t sum = uint32_t(k.centre) * centre[x];
    ((sum += uint32_t(k.weight[Tap]) * uint32_t(first[Tap][x] + mirror[Tap][x])), ...);
    out[x] = uint8_t(sum / uint32_t(kKernelWeightSum));
  }
}

template <int Code>
void KernelRun(const uint8_t* const* rows, int y, int x0, int x1, uint8_t* out) {
  KernelRunOf<Code>(rows, y, x0, x1, out, std::make_index_sequence<kKernelTapCount[Code]>{});
}

// The same for pixels without a direction: the 3 x 3 mean.
void NeighbourhoodRun(const uint8_t* const* rows, int y, int x0, int x1, uint8_t* __restrict out) {
  const uint8_t* const above = rows[y - 1];
  const uint8_t* const row = rows[y];
  const uint8_t* const below = rows[y + 1];
  for (int x = x0; x < x1; ++x) {
    const uint32_t sum = above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x] + row[x + 1] +
                         below[x - 1] + below[x] + below[x + 1];
    out[x] = uint8_t(sum / 9u);
  }
}

using RunFunction = void (*)(const uint8_t* const* rows, int y, int x0, int x1, uint8_t* out);

template <size_t... Code>
constexpr std::array<RunFunction, kDirectionCodes> MakeKernelRuns(std::index_sequence<Code...>) {
  return {&KernelRun<int(Code)>...};
}

// One run function per direction code.
constexpr std::array<RunFunction, kDirectionCodes> kKernelRuns =
    MakeKernelRuns(std::make_index_sequence<kDirectionCodes>{});

}  // namespace

uint8_t OrientedMeanInterior(const uint8_t* const* rows, int x, int y, int code) {
  if (!HasKernel(code)) {
    int32_t sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      const uint8_t* row = rows[y + dy];
      sum += row[x - 1] + row[x] + row[x + 1];
    }
    return uint8_t(sum / 9);
  }
  const DirectionKernel k = KernelForCode(code);
  int32_t sum = k.centre * rows[y][x];
  for (int i = 0; i < k.taps; ++i) {
    const int dy = k.dy[i];
    const int dx = k.dx[i];
    sum += k.weight[i] * (rows[y + dy][x + dx] + rows[y - dy][x - dx]);
  }
  return uint8_t(sum / kKernelWeightSum);
}

uint8_t OrientedMeanClipped(const uint8_t* const* rows, int width, int height, int x, int y,
                            int code) {
  const auto inside = [&](int cx, int cy) {
    return cx >= 0 && cy >= 0 && cx < width && cy < height;
  };
  if (!HasKernel(code)) {
    int32_t sum = 0;
    int32_t count = 0;
    for (int cy = y - 1; cy <= y + 1; ++cy) {
      for (int cx = x - 1; cx <= x + 1; ++cx) {
        if (!inside(cx, cy)) continue;
        sum += rows[cy][cx];
        ++count;
      }
    }
    return uint8_t(sum / count);
  }
  const DirectionKernel k = KernelForCode(code);
  int32_t sum = k.centre * rows[y][x];
  int32_t total = k.centre;
  for (int i = 0; i < k.taps; ++i) {
    const int dy = k.dy[i];
    const int dx = k.dx[i];
    if (inside(x + dx, y + dy)) {
      sum += k.weight[i] * rows[y + dy][x + dx];
      total += k.weight[i];
    }
    if (inside(x - dx, y - dy)) {
      sum += k.weight[i] * rows[y - dy][x - dx];
      total += k.weight[i];
    }
  }
  return uint8_t(sum / total);
}

uint8_t OrientedMean(const uint8_t* const* rows, int width, int height, int x, int y, int code) {
  const bool interior = x >= kMaxKernelReach && x < width - kMaxKernelReach &&
                        y >= kMaxKernelReach && y < height - kMaxKernelReach;
  return interior ? OrientedMeanInterior(rows, x, y, code)
                  : OrientedMeanClipped(rows, width, height, x, y, code);
}

void OrientedMeanRow(const uint8_t* const* rows, int width, int height, int y, const uint8_t* codes,
                     uint8_t* out) {
  // Columns begin .. end - 1 of an interior row take the unchecked form.
  const bool interior_row = y >= kMaxKernelReach && y < height - kMaxKernelReach;
  const int begin = interior_row ? std::min(kMaxKernelReach, width) : width;
  const int end = std::max(begin, width - kMaxKernelReach);
  const auto clipped = [&](int from, int to) {
    for (int x = from; x < to; ++x)
      if (codes[x] != kKeepPixel) out[x] = OrientedMeanClipped(rows, width, height, x, y, codes[x]);
  };
  clipped(0, begin);
  clipped(end, width);
  for (int x = begin; x < end;) {
    const uint8_t code = codes[x];
    int run_end = x + 1;
    while (run_end < end && codes[run_end] == code) ++run_end;
    if (HasKernel(code)) {
      kKernelRuns[code](rows, y, x, run_end, out);
    } else if (code != kKeepPixel) {
      NeighbourhoodRun(rows, y, x, run_end, out);
    }
    x = run_end;
  }
}

std::optional<OrientedRow> OrientedRow::New(int width) {
  OrientedRow row;
  row.width_ = width;
  row.codes_.reset(new (std::nothrow) uint8_t[size_t(width)]);
  if (!row.codes_) return std::nullopt;
  return row;
}

void OrientedRow::Write(const uint8_t* const* rows, int height, int y, uint8_t* out) {
  OrientedMeanRow(rows, width_, height, y, codes_.get(), out);
}

uint8_t OrientedMean(const RowImage& source, int x, int y, int code) {
  return OrientedMean(source.rows(), source.width(), source.height(), x, y, code);
}

}  // namespace zentrova
