#include "match/records/prepare_record.h"

#include <algorithm>

#include "match/records/record_geometry.h"

namespace zentrova::records {
namespace {

constexpr int kRadius = kCells * kCellSize / 2;  // cells whose centre lies within count
// A neighbour marks the cells whose centre lies within this many pixels.
constexpr int kSpread = 14;
// A neighbour's direction marks the next bin too when this close to it.
constexpr int kDirectionSpread = 12;
// The hull is widened by this many pixels: minutiae stop short of the
// finger's edge.
constexpr int kAreaMargin = 16;

struct Point {
  int x;
  int y;
};

int64_t Cross(Point o, Point a, Point b) {
  return int64_t(a.x - o.x) * (b.y - o.y) - int64_t(a.y - o.y) * (b.x - o.x);
}

// Chooses which minutiae to compare: all, or the kMaxCompared of highest
// quality (ties in record order), kept in record order.
int ChooseMinutiae(const RecordMinutiae& record, std::array<int, kMaxRecordMinutiae>& chosen) {
  const int n = record.count;
  for (int i = 0; i < n; ++i) chosen[static_cast<size_t>(i)] = i;
  if (n <= kMaxCompared) return n;
  std::sort(chosen.begin(), chosen.begin() + n, [&](int a, int b) {
    const int qa = record.minutiae[static_cast<size_t>(a)].quality;
    const int qb = record.minutiae[static_cast<size_t>(b)].quality;
    return qa != qb ? qa > qb : a < b;
  });
  std::sort(chosen.begin(), chosen.begin() + kMaxCompared);
  return kMaxCompared;
}

// The convex hull (Andrew's monotone chain), then one interval per row.
void BuildArea(PreparedRecord& out) {
  const int n = out.count;
  out.rows = 0;
  if (n < 3) return;
  std::array<Point, kMaxCompared> points;
  for (int i = 0; i < n; ++i) points[static_cast<size_t>(i)] = {out.x[size_t(i)], out.y[size_t(i)]};
  std::sort(points.begin(), points.begin() + n,
            [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::array<Point, 2 * kMaxCompared + 1> hull;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    while (k >= 2 && Cross(hull[size_t(k - 2)], hull[size_t(k - 1)], points[size_t(i)]) <= 0) --k;
    hull[size_t(k++)] = points[size_t(i)];
  }
  for (int i = n - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && Cross(hull[size_t(k - 2)], hull[size_t(k - 1)], points[size_t(i)]) <= 0)
      --k;
    hull[size_t(k++)] = points[size_t(i)];
  }
  const int corners = k - 1;  // the last repeats the first
  if (corners < 3) return;
  int min_y = hull[0].y, max_y = hull[0].y;
  for (int i = 0; i < corners; ++i) {
    min_y = std::min(min_y, hull[size_t(i)].y);
    max_y = std::max(max_y, hull[size_t(i)].y);
  }
  out.top = min_y - kAreaMargin;
  out.rows = std::min(kMaxAreaRows, (max_y + kAreaMargin - out.top) / kAreaRow + 1);
  for (int r = 0; r < out.rows; ++r) {
    // The hull's extent on this row's centre line, clamped into the hull's
    // own rows so that the margin above and below repeats its end rows.
    const int y = std::clamp(out.top + r * kAreaRow + kAreaRow / 2, min_y, max_y);
    int lo = 1 << 20, hi = -(1 << 20);
    for (int i = 0; i < corners; ++i) {
      const Point p = hull[size_t(i)];
      const Point q = hull[size_t(i + 1)];
      if ((y < p.y && y < q.y) || (y > p.y && y > q.y)) continue;
      if (p.y == q.y) {
        lo = std::min({lo, p.x, q.x});
        hi = std::max({hi, p.x, q.x});
        continue;
      }
      const int x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    out.left[size_t(r)] = static_cast<int16_t>(lo - kAreaMargin);
    out.right[size_t(r)] = static_cast<int16_t>(hi + kAreaMargin);
  }
}

constexpr int CellCentre(int g) {
  return g * kCellSize + kCellSize / 2 - kRadius;
}

// The cells whose centre lies within kRadius of the square's centre.
struct CircleCell {
  uint8_t gx;
  uint8_t gy;
};
constexpr int CountCircleCells() {
  int n = 0;
  for (int gy = 0; gy < kCells; ++gy)
    for (int gx = 0; gx < kCells; ++gx)
      n += CellCentre(gx) * CellCentre(gx) + CellCentre(gy) * CellCentre(gy) <= kRadius * kRadius;
  return n;
}
constexpr std::array<CircleCell, CountCircleCells()> MakeCircleCells() {
  std::array<CircleCell, CountCircleCells()> cells{};
  size_t n = 0;
  for (int gy = 0; gy < kCells; ++gy)
    for (int gx = 0; gx < kCells; ++gx)
      if (CellCentre(gx) * CellCentre(gx) + CellCentre(gy) * CellCentre(gy) <= kRadius * kRadius)
        cells[n++] = {uint8_t(gx), uint8_t(gy)};
  return cells;
}
constexpr auto kCircleCells = MakeCircleCells();
// The cells a neighbour at (u, v) in the minutia's frame marks: those whose
// centre lies within kSpread pixels, for (u, v) taken to kSpreadStep pixels
// (a table over the square the neighbours come from).
constexpr int kSpreadStep = 4;
constexpr int kReachOfSpread = kRadius + kSpread;
constexpr int kSpreadSide = 2 * kReachOfSpread / kSpreadStep + 1;
constexpr uint64_t SpreadCells(int u, int v) {
  uint64_t mask = 0;
  for (int gy = 0; gy < kCells; ++gy)
    for (int gx = 0; gx < kCells; ++gx) {
      const int eu = u - CellCentre(gx), ev = v - CellCentre(gy);
      if (eu * eu + ev * ev <= kSpread * kSpread) mask |= uint64_t{1} << (gy * kCells + gx);
    }
  return mask;
}
constexpr std::array<uint64_t, kSpreadSide * kSpreadSide> MakeSpreadTable() {
  std::array<uint64_t, kSpreadSide * kSpreadSide> t{};
  for (int row = 0; row < kSpreadSide; ++row)
    for (int column = 0; column < kSpreadSide; ++column)
      t[static_cast<size_t>(row * kSpreadSide + column)] =
          SpreadCells(column * kSpreadStep - kReachOfSpread + kSpreadStep / 2,
                      row * kSpreadStep - kReachOfSpread + kSpreadStep / 2);
  return t;
}
constexpr auto kSpreadTable = MakeSpreadTable();

uint64_t SpreadMask(int u, int v) {
  const int column = std::clamp((u + kReachOfSpread) / kSpreadStep, 0, kSpreadSide - 1);
  const int row = std::clamp((v + kReachOfSpread) / kSpreadStep, 0, kSpreadSide - 1);
  return kSpreadTable[static_cast<size_t>(row * kSpreadSide + column)];
}

void BuildLocalStructures(PreparedRecord& out) {
  constexpr int kHalf = 1 << (kTrigShift - 1);
  constexpr int kReach = kRadius + kSpread;
  std::array<int, kMaxCompared> by_y;
  for (int k = 0; k < out.count; ++k) by_y[size_t(k)] = k;
  std::sort(by_y.begin(), by_y.begin() + out.count, [&](int p, int q) {
    return out.y[size_t(p)] != out.y[size_t(q)] ? out.y[size_t(p)] < out.y[size_t(q)] : p < q;
  });
  for (int i = 0; i < out.count; ++i) {
    const int xi = out.x[size_t(i)];
    const int yi = out.y[size_t(i)];
    const int theta = out.angle[size_t(i)];
    const int c = Cosine(theta);
    const int s = Sine(theta);
    // The cell centres turned with the minutia: one row and column of
    // products, summed per cell.
    std::array<int, kCells> centre_cos, centre_sin;
    for (int g = 0; g < kCells; ++g) {
      centre_cos[size_t(g)] = CellCentre(g) * c;
      centre_sin[size_t(g)] = CellCentre(g) * s;
    }
    uint64_t valid = 0;
    for (const CircleCell cell : kCircleCells) {
      const int wx = xi + ((centre_cos[cell.gx] + centre_sin[cell.gy] + kHalf) >> kTrigShift);
      const int wy = yi + ((centre_cos[cell.gy] - centre_sin[cell.gx] + kHalf) >> kTrigShift);
      if (out.Covers(wx, wy)) valid |= uint64_t{1} << (cell.gy * kCells + cell.gx);
    }
    out.valid[size_t(i)] = valid;
    std::array<uint64_t, kDirectionBins> code{};
    // The neighbours within reach, from the minutiae in order of y.
    const auto first = std::lower_bound(by_y.begin(), by_y.begin() + out.count, yi - kReach,
                                        [&](int k, int y) { return out.y[size_t(k)] < y; });
    for (auto it = first; it != by_y.begin() + out.count; ++it) {
      const int j = *it;
      const int dy = out.y[size_t(j)] - yi;
      if (dy > kReach) break;
      const int dx = out.x[size_t(j)] - xi;
      if (j == i || dx > kReach || dx < -kReach) continue;
      if (dx * dx + dy * dy > kReach * kReach) continue;
      const int u = (dx * c - dy * s + kHalf) >> kTrigShift;
      const int v = (dx * s + dy * c + kHalf) >> kTrigShift;
      const int relative = (out.angle[size_t(j)] - theta) & 255;
      const int bin = relative * kDirectionBins / 256;
      const int within = relative - bin * (256 / kDirectionBins);
      int bins[2] = {bin, -1};
      if (within < kDirectionSpread) bins[1] = (bin + kDirectionBins - 1) % kDirectionBins;
      if (within >= 256 / kDirectionBins - kDirectionSpread) bins[1] = (bin + 1) % kDirectionBins;
      const uint64_t bins_mask = SpreadMask(u, v);
      code[size_t(bins[0])] |= bins_mask;
      if (bins[1] >= 0) code[size_t(bins[1])] |= bins_mask;
    }
    for (int k = 0; k < kDirectionBins; ++k) code[size_t(k)] &= valid;
    out.code[size_t(i)] = code;
  }
}

}  // namespace

void PrepareRecord(const RecordMinutiae& record, PreparedRecord& out) {
  std::array<int, kMaxRecordMinutiae> chosen;
  out.count = ChooseMinutiae(record, chosen);
  for (int k = 0; k < out.count; ++k) {
    const RecordMinutia& m = record.minutiae[static_cast<size_t>(chosen[size_t(k)])];
    out.x[size_t(k)] = m.x;
    out.y[size_t(k)] = m.y;
    out.angle[size_t(k)] = m.angle;
    out.quality[size_t(k)] = m.quality;
  }
  BuildArea(out);
  BuildLocalStructures(out);
}

int OrderRecords(const PreparedRecord& a, const PreparedRecord& b) {
  if (a.count != b.count) return a.count < b.count ? -1 : 1;
  for (int i = 0; i < a.count; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (a.x[k] != b.x[k]) return a.x[k] < b.x[k] ? -1 : 1;
    if (a.y[k] != b.y[k]) return a.y[k] < b.y[k] ? -1 : 1;
    if (a.angle[k] != b.angle[k]) return a.angle[k] < b.angle[k] ? -1 : 1;
    if (a.quality[k] != b.quality[k]) return a.quality[k] < b.quality[k] ? -1 : 1;
  }
  return 0;
}

}  // namespace zentrova::records
