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

void BuildLocalStructures(PreparedRecord& out) {
  constexpr int kHalf = 1 << (kTrigShift - 1);
  constexpr int kReach = kRadius + kSpread;
  for (int i = 0; i < out.count; ++i) {
    const int xi = out.x[size_t(i)];
    const int yi = out.y[size_t(i)];
    const int theta = out.angle[size_t(i)];
    const int c = Cosine(theta);
    const int s = Sine(theta);
    uint64_t valid = 0;
    for (int gy = 0; gy < kCells; ++gy) {
      for (int gx = 0; gx < kCells; ++gx) {
        const int cu = CellCentre(gx);
        const int cv = CellCentre(gy);
        if (cu * cu + cv * cv > kRadius * kRadius) continue;
        const int wx = xi + ((cu * c + cv * s + kHalf) >> kTrigShift);
        const int wy = yi + ((cv * c - cu * s + kHalf) >> kTrigShift);
        if (out.Covers(wx, wy)) valid |= uint64_t{1} << (gy * kCells + gx);
      }
    }
    out.valid[size_t(i)] = valid;
    std::array<uint64_t, kDirectionBins> code{};
    for (int j = 0; j < out.count; ++j) {
      const int dx = out.x[size_t(j)] - xi;
      const int dy = out.y[size_t(j)] - yi;
      if (j == i || dx > kReach || dx < -kReach || dy > kReach || dy < -kReach) continue;
      if (dx * dx + dy * dy > kReach * kReach) continue;
      const int u = (dx * c - dy * s + kHalf) >> kTrigShift;
      const int v = (dx * s + dy * c + kHalf) >> kTrigShift;
      const int relative = (out.angle[size_t(j)] - theta) & 255;
      const int bin = relative * kDirectionBins / 256;
      const int within = relative - bin * (256 / kDirectionBins);
      uint64_t bins_mask = 0;
      int bins[2] = {bin, -1};
      if (within < kDirectionSpread) bins[1] = (bin + kDirectionBins - 1) % kDirectionBins;
      if (within >= 256 / kDirectionBins - kDirectionSpread) bins[1] = (bin + 1) % kDirectionBins;
      const int gx0 = std::max(0, (u - kSpread + kRadius) / kCellSize);
      const int gx1 = std::min(kCells - 1, (u + kSpread + kRadius) / kCellSize);
      const int gy0 = std::max(0, (v - kSpread + kRadius) / kCellSize);
      const int gy1 = std::min(kCells - 1, (v + kSpread + kRadius) / kCellSize);
      for (int gy = gy0; gy <= gy1; ++gy) {
        for (int gx = gx0; gx <= gx1; ++gx) {
          const int eu = u - CellCentre(gx);
          const int ev = v - CellCentre(gy);
          if (eu * eu + ev * ev <= kSpread * kSpread)
            bins_mask |= uint64_t{1} << (gy * kCells + gx);
        }
      }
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
