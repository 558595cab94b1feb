#include "extract/enhance/oriented_mean.h"

#include "extract/enhance/direction_kernels.h"

namespace zentrova {
namespace {

bool HasKernel(int code) {
  return code >= 0 && code < kDirectionCodes;
}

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

uint8_t OrientedMean(const RowImage& source, int x, int y, int code) {
  return OrientedMean(source.rows(), source.width(), source.height(), x, y, code);
}

}  // namespace zentrova
