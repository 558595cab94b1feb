#include "match/records/compare_prepared.h"

#include <algorithm>
#include <array>
#include <bit>

#include "match/records/record_geometry.h"

namespace zentrova::records {
namespace {

// Local structures are compared only where both have this many valid cells.
constexpr int kMinValidCells = 20;
// ... and at least this many neighbour bits between them.
constexpr int kMinBits = 6;
constexpr int kSeeds = 16;
// Pairing under an alignment: position within kPairDistance pixels (plus a
// sixteenth of the distance from the seed, for the skin's stretch),
// direction within kPairAngle binary degrees.
constexpr int kPairDistance = 4;
constexpr int kPairAngle = 12;
constexpr int kStretch = 16;
constexpr int kMaxPairDistance = 40;
// A paired minutia weighs kBaseWeight plus its local similarity (0..128).
constexpr int kBaseWeight = 128;
// Fewer minutiae in the common area than this count as this many.
constexpr int kMinCovered = 10;
constexpr int kBucket = 32;
constexpr int kMaxBuckets = 40 * 40;

// floor(256 sqrt(k)) for k = 0..512.
constexpr std::array<int16_t, 513> MakeRootTable() {
  std::array<int16_t, 513> t{};
  int r = 0;  // the roots grow with k: each search starts from the last
  for (int k = 0; k <= 512; ++k) {
    while ((r + 1) * (r + 1) <= k * 65536) ++r;
    t[static_cast<size_t>(k)] = static_cast<int16_t>(r);
  }
  return t;
}
constexpr std::array<int16_t, 513> kRoot = MakeRootTable();

// Similarity 0..128 of two local structures, each in its own minutia's
// frame: 1 - |a xor b| / (|a| + |b|) with Euclidean norms of the bit
// vectors, over the cells valid in both.
int LocalSimilarity(const PreparedRecord& a, int i, const PreparedRecord& b, int j) {
  const uint64_t valid = a.valid[size_t(i)] & b.valid[size_t(j)];
  if (std::popcount(valid) < kMinValidCells) return 0;
  int na = 0, nb = 0, nx = 0;
  for (int k = 0; k < kDirectionBins; ++k) {
    const uint64_t ca = a.code[size_t(i)][size_t(k)] & valid;
    const uint64_t cb = b.code[size_t(j)][size_t(k)] & valid;
    na += std::popcount(ca);
    nb += std::popcount(cb);
    nx += std::popcount(ca ^ cb);
  }
  if (na + nb < kMinBits) return 0;
  const int denominator = kRoot[size_t(na)] + kRoot[size_t(nb)];
  return 128 - 128 * kRoot[size_t(nx)] / denominator;
}

struct Seed {
  int similarity = -1;
  int i = 0;
  int j = 0;
};

bool Before(const Seed& p, const Seed& q) {
  if (p.similarity != q.similarity) return p.similarity > q.similarity;
  if (p.i != q.i) return p.i < q.i;
  return p.j < q.j;
}

// The second record's minutiae by buckets of kBucket pixels, for the pairing.
struct Buckets {
  int left = 0, top = 0, columns = 0, rows = 0;
  std::array<int16_t, kMaxBuckets + 1> start{};
  std::array<uint8_t, kMaxCompared> order{};

  void Build(const PreparedRecord& r) {
    int min_x = 1 << 20, min_y = 1 << 20, max_x = -(1 << 20), max_y = -(1 << 20);
    for (int k = 0; k < r.count; ++k) {
      min_x = std::min<int>(min_x, r.x[size_t(k)]);
      max_x = std::max<int>(max_x, r.x[size_t(k)]);
      min_y = std::min<int>(min_y, r.y[size_t(k)]);
      max_y = std::max<int>(max_y, r.y[size_t(k)]);
    }
    if (r.count == 0) min_x = min_y = max_x = max_y = 0;
    int size = kBucket;
    // Buckets grow for a very large record so that their number stays bounded.
    while (((max_x - min_x) / size + 1) * ((max_y - min_y) / size + 1) > kMaxBuckets) size *= 2;
    bucket_ = size;
    left = min_x;
    top = min_y;
    columns = (max_x - min_x) / size + 1;
    rows = (max_y - min_y) / size + 1;
    std::array<int16_t, kMaxBuckets + 1> fill{};
    std::fill(start.begin(), start.begin() + columns * rows + 1, int16_t{0});
    for (int k = 0; k < r.count; ++k) ++start[size_t(Of(r.x[size_t(k)], r.y[size_t(k)]) + 1)];
    for (int c = 0; c < columns * rows; ++c) start[size_t(c + 1)] += start[size_t(c)];
    std::copy(start.begin(), start.begin() + columns * rows, fill.begin());
    for (int k = 0; k < r.count; ++k)
      order[size_t(fill[size_t(Of(r.x[size_t(k)], r.y[size_t(k)]))]++)] = static_cast<uint8_t>(k);
  }
  int Of(int x, int y) const { return ((y - top) / bucket_) * columns + (x - left) / bucket_; }
  int bucket() const { return bucket_; }

 private:
  int bucket_ = kBucket;
};

struct Candidate {
  int cost;
  uint8_t i;
  uint8_t j;
};

struct Alignment {
  int matched = 0;
  int support = 0;
  int covered_a = 0;
  int covered_b = 0;
  int64_t raw = 0;
};

struct Work {
  std::array<std::array<uint8_t, kMaxCompared>, kMaxCompared> similarity;
  Buckets buckets;
  std::array<Candidate, kMaxCompared * 8> candidates;
  std::array<int16_t, kMaxCompared> ax, ay;
};

Alignment Align(const PreparedRecord& a, const PreparedRecord& b, const Seed& seed, Work& w) {
  const int si = seed.i;
  const int sj = seed.j;
  const RigidMotion motion =
      RigidMotion::Make(b.angle[size_t(sj)] - a.angle[size_t(si)], a.x[size_t(si)], a.y[size_t(si)],
                        b.x[size_t(sj)], b.y[size_t(sj)]);
  Alignment result;
  int candidates = 0;
  const int bucket = w.buckets.bucket();
  for (int i = 0; i < a.count; ++i) {
    int x = 0, y = 0;
    motion.Apply(a.x[size_t(i)], a.y[size_t(i)], x, y);
    w.ax[size_t(i)] = static_cast<int16_t>(x);
    w.ay[size_t(i)] = static_cast<int16_t>(y);
    result.covered_a += b.Covers(x, y);
    const int angle = a.angle[size_t(i)] + motion.turn;
    const int sx = x - b.x[size_t(sj)];
    const int sy = y - b.y[size_t(sj)];
    const int reach_sq = sx * sx + sy * sy;
    // kPairDistance + distance / 16, squared, without a root: compare the
    // squared error with the squared limit bound from the squared reach.
    int limit = kPairDistance;
    while ((limit - kPairDistance) * (limit - kPairDistance) * kStretch * kStretch < reach_sq &&
           limit < kMaxPairDistance)
      ++limit;
    const int cx0 = std::max(0, (x - limit - w.buckets.left) / bucket);
    const int cx1 = std::min(w.buckets.columns - 1, (x + limit - w.buckets.left) / bucket);
    const int cy0 = std::max(0, (y - limit - w.buckets.top) / bucket);
    const int cy1 = std::min(w.buckets.rows - 1, (y + limit - w.buckets.top) / bucket);
    if (x + limit < w.buckets.left || y + limit < w.buckets.top) continue;
    for (int cy = cy0; cy <= cy1; ++cy) {
      for (int cx = cx0; cx <= cx1; ++cx) {
        const int cell = cy * w.buckets.columns + cx;
        for (int k = w.buckets.start[size_t(cell)]; k < w.buckets.start[size_t(cell + 1)]; ++k) {
          const int j = w.buckets.order[size_t(k)];
          const int dx = b.x[size_t(j)] - x;
          const int dy = b.y[size_t(j)] - y;
          const int d2 = dx * dx + dy * dy;
          if (d2 > limit * limit) continue;
          const int da = AngleDistance(b.angle[size_t(j)], angle);
          if (da > kPairAngle) continue;
          if (candidates < static_cast<int>(w.candidates.size()))
            w.candidates[size_t(candidates++)] = {
                d2 * 4 / (limit * limit / 16 + 1) + da * 2 - w.similarity[size_t(i)][size_t(j)],
                static_cast<uint8_t>(i), static_cast<uint8_t>(j)};
        }
      }
    }
  }
  std::sort(w.candidates.begin(), w.candidates.begin() + candidates,
            [](const Candidate& p, const Candidate& q) {
              if (p.cost != q.cost) return p.cost < q.cost;
              if (p.i != q.i) return p.i < q.i;
              return p.j < q.j;
            });
  std::array<uint8_t, kMaxCompared> used_a{}, used_b{};
  for (int k = 0; k < candidates; ++k) {
    const Candidate& c = w.candidates[size_t(k)];
    if (used_a[c.i] || used_b[c.j]) continue;
    used_a[c.i] = used_b[c.j] = 1;
    ++result.matched;
    result.support += kBaseWeight + w.similarity[c.i][c.j];
  }
  // The second record's minutiae inside the first's area: turned back.
  const RigidMotion back = RigidMotion::Make(-motion.turn, b.x[size_t(sj)], b.y[size_t(sj)],
                                             a.x[size_t(si)], a.y[size_t(si)]);
  for (int j = 0; j < b.count; ++j) {
    int x = 0, y = 0;
    back.Apply(b.x[size_t(j)], b.y[size_t(j)], x, y);
    result.covered_b += a.Covers(x, y);
  }
  const int64_t na = std::max(kMinCovered, result.covered_a);
  const int64_t nb = std::max(kMinCovered, result.covered_b);
  result.raw = int64_t(result.support) * result.support * 16 / (na * nb);
  return result;
}

}  // namespace

RecordComparison ComparePrepared(const PreparedRecord& first, const PreparedRecord& second) {
  const bool swap = OrderRecords(first, second) > 0;
  const PreparedRecord& a = swap ? second : first;
  const PreparedRecord& b = swap ? first : second;
  RecordComparison out;
  if (a.count == 0 || b.count == 0) return out;

  Work w;
  std::array<Seed, kSeeds> seeds{};
  for (int i = 0; i < a.count; ++i) {
    for (int j = 0; j < b.count; ++j) {
      const int s = LocalSimilarity(a, i, b, j);
      w.similarity[size_t(i)][size_t(j)] = static_cast<uint8_t>(s);
      const Seed candidate{s, i, j};
      if (s == 0 || !Before(candidate, seeds[kSeeds - 1])) continue;
      int k = kSeeds - 1;
      while (k > 0 && Before(candidate, seeds[size_t(k - 1)])) {
        seeds[size_t(k)] = seeds[size_t(k - 1)];
        --k;
      }
      seeds[size_t(k)] = candidate;
    }
  }
  w.buckets.Build(b);
  Alignment best;
  for (const Seed& seed : seeds) {
    if (seed.similarity <= 0) break;
    const Alignment alignment = Align(a, b, seed, w);
    if (alignment.raw > best.raw) best = alignment;
  }
  out.matched = best.matched;
  out.support = best.support;
  out.covered_a = swap ? best.covered_b : best.covered_a;
  out.covered_b = swap ? best.covered_a : best.covered_b;
  out.raw = static_cast<int>(std::min<int64_t>(best.raw, kMaxRawScore));
  return out;
}

}  // namespace zentrova::records
