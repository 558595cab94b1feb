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
constexpr int kSeeds = 8;
// Prints are taken upright: two minutiae whose directions differ by more
// than this (binary degrees) are not compared, nor do they seed an alignment.
constexpr int kMaxTurn = 64;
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
constexpr int kBucketShift = 5;  // buckets of 32 pixels
// The best alignment is laid again by its pairs when it has this many.
constexpr int kMinRefinePairs = 3;
constexpr int kRefineRounds = 2;
constexpr int kMaxBuckets = 40 * 40;

// The pairing limit at a squared distance d2 from the anchor: kPairDistance
// plus the least whole L with (L kStretch)^2 >= d2, at most kMaxPairDistance;
// L is ceil(sqrt(ceil(d2 / kStretch^2))), from a table.
constexpr int kMaxStretch = kMaxPairDistance - kPairDistance;
constexpr std::array<uint8_t, kMaxStretch * kMaxStretch + 1> MakeStretchTable() {
  std::array<uint8_t, kMaxStretch * kMaxStretch + 1> t{};
  int root = 0;
  for (int q = 0; q <= kMaxStretch * kMaxStretch; ++q) {
    while (root * root < q) ++root;
    t[static_cast<size_t>(q)] = static_cast<uint8_t>(root);
  }
  return t;
}
constexpr auto kStretchTable = MakeStretchTable();

int PairLimit(int d2) {
  const int q = (d2 + kStretch * kStretch - 1) / (kStretch * kStretch);
  return kPairDistance +
         (q >= kMaxStretch * kMaxStretch ? kMaxStretch : kStretchTable[static_cast<size_t>(q)]);
}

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
inline __attribute__((always_inline)) int LocalSimilarity(const PreparedRecord& a, int i,
                                                          const PreparedRecord& b, int j) {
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

// The popcount of the local similarities, compiled for the baseline and for
// processors with a population count instruction (the same results).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(ZENTROVA_NO_VECTOR_CLONES)
#define ZENTROVA_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define ZENTROVA_POPCOUNT_CLONES
#endif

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
    int shift = kBucketShift;
    // Buckets grow for a very large record so that their number stays bounded.
    while ((((max_x - min_x) >> shift) + 1) * (((max_y - min_y) >> shift) + 1) > kMaxBuckets)
      ++shift;
    shift_ = shift;
    left = min_x;
    top = min_y;
    columns = ((max_x - min_x) >> shift) + 1;
    rows = ((max_y - min_y) >> shift) + 1;
    std::array<int16_t, kMaxBuckets + 1> fill{};
    std::fill(start.begin(), start.begin() + columns * rows + 1, int16_t{0});
    for (int k = 0; k < r.count; ++k) ++start[size_t(Of(r.x[size_t(k)], r.y[size_t(k)]) + 1)];
    for (int c = 0; c < columns * rows; ++c) start[size_t(c + 1)] += start[size_t(c)];
    std::copy(start.begin(), start.begin() + columns * rows, fill.begin());
    for (int k = 0; k < r.count; ++k)
      order[size_t(fill[size_t(Of(r.x[size_t(k)], r.y[size_t(k)]))]++)] = static_cast<uint8_t>(k);
  }
  int Of(int x, int y) const { return ((y - top) >> shift_) * columns + ((x - left) >> shift_); }
  // The column or row of a position relative to left or top, clamped into the grid.
  int Column(int dx) const { return std::clamp(dx >> shift_, 0, columns - 1); }
  int Row(int dy) const { return std::clamp(dy >> shift_, 0, rows - 1); }

 private:
  int shift_ = kBucketShift;
};

struct Candidate {
  int cost;
  uint8_t i;
  uint8_t j;
};

struct Alignment {
  RigidMotion motion;
  std::array<std::array<uint8_t, 2>, kMaxCompared> pairs;  // (a, b) minutiae paired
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
};

// Every pair's local similarity, and the kSeeds most alike pairs.
ZENTROVA_POPCOUNT_CLONES
void FillSimilarity(const PreparedRecord& a, const PreparedRecord& b, Work& w,
                    std::array<Seed, kSeeds>& seeds) {
  for (int i = 0; i < a.count; ++i) {
    for (int j = 0; j < b.count; ++j) {
      if (AngleDistance(a.angle[size_t(i)], b.angle[size_t(j)]) > kMaxTurn) {
        w.similarity[size_t(i)][size_t(j)] = 0;
        continue;
      }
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
}

// Pairs the minutiae of a, moved by `motion`, with those of b: each within
// kPairDistance pixels plus 1/kStretch of its distance from (anchor_x,
// anchor_y), where the motion is most exact, and within kPairAngle; the
// closest pairs first, one to one.
// An alignment that cannot score above to_beat, whatever the counts in the
// areas, is left with raw 0 before they are counted.
Alignment Align(const PreparedRecord& a, const PreparedRecord& b, const RigidMotion& motion,
                int anchor_x, int anchor_y, int64_t to_beat, Work& w) {
  Alignment result;
  result.motion = motion;
  int candidates = 0;
  for (int i = 0; i < a.count; ++i) {
    int x = 0, y = 0;
    motion.Apply(a.x[size_t(i)], a.y[size_t(i)], x, y);
    result.covered_a += b.Covers(x, y);
    const int angle = a.angle[size_t(i)] + motion.turn;
    const int sx = x - anchor_x;
    const int sy = y - anchor_y;
    const int reach_sq = sx * sx + sy * sy;
    const int limit = PairLimit(reach_sq);
    const int cx0 = w.buckets.Column(x - limit - w.buckets.left);
    const int cx1 = w.buckets.Column(x + limit - w.buckets.left);
    const int cy0 = w.buckets.Row(y - limit - w.buckets.top);
    const int cy1 = w.buckets.Row(y + limit - w.buckets.top);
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
    result.pairs[size_t(result.matched++)] = {c.i, c.j};
    result.support += kBaseWeight + w.similarity[c.i][c.j];
  }
  const int64_t squared = int64_t(result.support) * result.support * 16;
  if (squared / (int64_t{kMinCovered} * kMinCovered) <= to_beat) return result;
  // The second record's minutiae inside the first's area: moved back.
  int to_x = 0, to_y = 0;
  motion.Apply(motion.from_x, motion.from_y, to_x, to_y);
  const RigidMotion back =
      RigidMotion::Make(-motion.turn, to_x, to_y, motion.from_x, motion.from_y);
  for (int j = 0; j < b.count; ++j) {
    int x = 0, y = 0;
    back.Apply(b.x[size_t(j)], b.y[size_t(j)], x, y);
    result.covered_b += a.Covers(x, y);
  }
  const int64_t na = std::max(kMinCovered, result.covered_a);
  const int64_t nb = std::max(kMinCovered, result.covered_b);
  result.raw = squared / (na * nb);
  return result;
}

// The rigid motion that best lays the paired minutiae of a onto theirs in
// b (least squares): the turn from the summed products of their offsets
// from their centroids, the shift from centroid to centroid.
RigidMotion Refine(const PreparedRecord& a, const PreparedRecord& b, const Alignment& found,
                   int& centre_x, int& centre_y) {
  int64_t sax = 0, say = 0, sbx = 0, sby = 0;
  const int n = found.matched;
  for (int k = 0; k < n; ++k) {
    const auto [i, j] = found.pairs[size_t(k)];
    sax += a.x[i];
    say += a.y[i];
    sbx += b.x[j];
    sby += b.y[j];
  }
  const int ax = int(sax / n), ay = int(say / n), bx = int(sbx / n), by = int(sby / n);
  int64_t dot = 0, cross = 0;
  for (int k = 0; k < n; ++k) {
    const auto [i, j] = found.pairs[size_t(k)];
    const int64_t pax = a.x[i] - ax, pay = a.y[i] - ay, pbx = b.x[j] - bx, pby = b.y[j] - by;
    dot += pax * pbx + pay * pby;
    cross += pbx * pay - pby * pax;
  }
  while (dot > (1 << 20) || dot < -(1 << 20) || cross > (1 << 20) || cross < -(1 << 20)) {
    dot /= 2;
    cross /= 2;
  }
  centre_x = bx;
  centre_y = by;
  // VectorAngle measures upwards: the angle of (dot, cross) is that of (dot, -cross) on screen.
  return RigidMotion::Make(VectorAngle(int(dot), int(-cross)), ax, ay, bx, by);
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
  FillSimilarity(a, b, w, seeds);
  w.buckets.Build(b);
  Alignment best;
  for (const Seed& seed : seeds) {
    if (seed.similarity <= 0) break;
    const int si = seed.i;
    const int sj = seed.j;
    const RigidMotion motion =
        RigidMotion::Make(b.angle[size_t(sj)] - a.angle[size_t(si)], a.x[size_t(si)],
                          a.y[size_t(si)], b.x[size_t(sj)], b.y[size_t(sj)]);
    const Alignment alignment = Align(a, b, motion, b.x[size_t(sj)], b.y[size_t(sj)], best.raw, w);
    if (alignment.raw > best.raw) best = alignment;
  }
  // The best alignment once more, laid by all its pairs rather than one.
  for (int round = 0; round < kRefineRounds && best.matched >= kMinRefinePairs; ++round) {
    int centre_x = 0, centre_y = 0;
    const RigidMotion refined = Refine(a, b, best, centre_x, centre_y);
    const Alignment again = Align(a, b, refined, centre_x, centre_y, best.raw, w);
    if (again.raw <= best.raw) break;
    best = again;
  }
  out.matched = best.matched;
  out.support = best.support;
  out.covered_a = swap ? best.covered_b : best.covered_a;
  out.covered_b = swap ? best.covered_a : best.covered_b;
  out.raw = static_cast<int>(std::min<int64_t>(best.raw, kMaxRawScore));
  return out;
}

}  // namespace zentrova::records
