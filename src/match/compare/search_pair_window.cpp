#include "match/compare/search_pair_window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/byte_lanes.h"
#include "image/vector_clones.h"
#include "match/compare/pair_similarity.h"
#include "match/compare/window_lane_bits.h"

namespace zentrova {
namespace {

constexpr int kWindow = 10;
constexpr int kMaxLengthGap = 13;
constexpr int kFilterBlock = 2 * kByteLanes;  // first-table entries tested at once
constexpr int kWrappedGap = 246;              // a plain gap beyond this matched across 0

// The search's inputs and its result.
struct WindowScan {
  const WorkingTemplates& w;
  const PairTables& t;
  WindowCandidates& out;
};

// What scoring against second-table entry t needs: the entry, its two
// minutiae and their binary directions.
struct SecondPair {
  int t;
  const MinutiaPair& pair;
  const MatchMinutia& first;  // its minutiae
  const MatchMinutia& second;
  int first_direction;  // their binary directions
  int second_direction;

  SecondPair(const WindowScan& s, int entry)
      : t(entry),
        pair(s.t.second.entries[entry]),
        first(s.w.second.minutiae[pair.first]),
        second(s.w.second.minutiae[pair.second]),
        first_direction(s.w.second_directions[pair.first]),
        second_direction(s.w.second_directions[pair.second]) {}
};

// Records similarity z (nothing when negative) of first-table entry k for
// the second-table entry into the candidates, the rotation votes and best;
// false when the candidate filled the list (it then does not vote).
bool Record(const WindowScan& s, const SecondPair& e, int k, int z, int& best) {
  if (z < 0) return true;
  s.out.list[s.out.count++] = {static_cast<int16_t>(e.t), static_cast<int16_t>(k),
                               static_cast<int16_t>(z)};
  if (s.out.count == kMaxCandidates) return false;
  const MinutiaPair& first = s.t.first.entries[k];
  const int a = s.w.first.minutiae[first.first].direction;
  const int b = s.w.first.minutiae[first.second].direction;
  s.out.rotation_histogram[WrapBinary(e.first_direction - a)] += z;
  s.out.rotation_histogram[WrapBinary(e.second_direction - b)] += z;
  best = std::max(best, z);
  return true;
}

// Scores first-table entry k for the second-table entry; false when the
// candidate list filled.
bool ScoreEntry(const WindowScan& s, const SecondPair& e, int k, int& best) {
  return Record(s, e, k, PairSimilarity(s.t.first.entries[k], e.pair, s.w.first, s.w.second), best);
}

// The same for an entry known to lie in the window (first angles less than
// 10 apart circularly) and to pass the byte pre-filter (second angles less
// than 10 apart circularly, lengths less than 13 apart): then the squared
// differences sum to at most 306, whose root the small table gives.
bool ScoreNearEntry(const WindowScan& s, const SecondPair& e, int k, int& best) {
  const MinutiaPair& p = s.t.first.entries[k];
  const int d1 = Difference(BinaryAngle{p.first_angle}, BinaryAngle{e.pair.first_angle});
  const int d2 = Difference(BinaryAngle{p.second_angle}, BinaryAngle{e.pair.second_angle});
  const int dl = std::abs(p.length - e.pair.length);
  const int z = SimilarityFromAgreement(14 - SmallSqrt(d1 * d1 + d2 * d2 + dl * dl),
                                        s.w.first.minutiae[p.first], s.w.first.minutiae[p.second],
                                        e.first, e.second);
  return Record(s, e, k, z, best);
}

// The scan of one second-table entry exactly as defined: from start on, an
// entry outside the window moves start to it until the window is found (back
// to where it was when the table ends first), the first entry outside after
// it ends the scan, and a match across angle 0 restarts the next scan at 0.
bool ScanFromStart(const WindowScan& s, int t, int& start, int& best) {
  const SecondPair e(s, t);
  const MinutiaPair& pt = e.pair;
  const int last = s.t.first.count - 1;
  const int saved = start;
  bool found = false;
  for (int k = start; k <= last; ++k) {
    const MinutiaPair& pk = s.t.first.entries[k];
    if (Difference(BinaryAngle{pk.first_angle}, BinaryAngle{pt.first_angle}) >= kWindow) {
      if (found) break;
      start = k == last ? saved : k;
      continue;
    }
    found = true;
    if (std::abs(pk.first_angle - pt.first_angle) > kWrappedGap) start = 0;
    if (PairsMayCorrespond(pk, pt) && !ScoreEntry(s, e, k, best)) return false;
  }
  return true;
}

// The first table sorted by first_angle, indexed by angle, with its second
// angles and lengths packed one byte each for a branch-free pre-filter.
struct IndexedFirstTable {
  std::array<int, 257> from;  // first entry with first_angle >= a, a = 0..256
  std::array<uint8_t, kPairTableCapacity + kFilterBlock> second_angle;
  std::array<uint8_t, kPairTableCapacity + kFilterBlock> length;
};

// A block of the pre-filter: two byte lanes' worth, one vector with AVX2.
// Blocks pass by value only into helpers that are always inlined into the
// search, so the calling convention of vector arguments (which differs
// between the baseline and the AVX2 build of the search) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
using BlockLanes = uint8_t __attribute__((vector_size(kFilterBlock)));

[[gnu::always_inline]] inline BlockLanes LoadBlock(const uint8_t* p) {
  BlockLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Lanes of 0xFF or 0 as bits 0 .. 31.
[[gnu::always_inline]] inline uint32_t BlockBits(BlockLanes set) {
  ByteLanes low, high;
  std::memcpy(&low, &set, sizeof low);
  std::memcpy(&high, reinterpret_cast<const uint8_t*>(&set) + sizeof low, sizeof high);
  return WindowLaneBits(low) | WindowLaneBits(high) << kByteLanes;
}

// A block's lanes of each byte value: one load where a broadcast would take
// several instructions for every second-table entry.
constexpr auto kSpreadBytes = [] {
  struct Table {
    uint8_t lanes[256][kFilterBlock];
  } table{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < kFilterBlock; ++i) table.lanes[v][i] = static_cast<uint8_t>(v);
  return table;
}();

// Byte differences stand for the true ones only for angles 0..255 and
// lengths 0..243: whether every entry of a table has such values, gathered
// without a branch.
bool Packable(const PairTable& table) {
  unsigned outside = 0;
  int longest = 0;
  for (int k = 0; k < table.count; ++k) {
    const MinutiaPair& p = table.entries[k];
    outside |= static_cast<uint16_t>(p.first_angle) | static_cast<uint16_t>(p.second_angle);
    longest = std::max(longest, static_cast<int>(static_cast<uint16_t>(p.length)));
  }
  return (outside & ~0xFFu) == 0 && longest <= 243;
}

bool SortedByAngle(const PairTable& table) {
  bool unsorted = false;
  for (int j = 1; j < table.count; ++j)
    unsorted |= table.entries[j].first_angle < table.entries[j - 1].first_angle;
  return !unsorted;
}

// Fills the index; false when the table is not sorted by angle or holds a
// value the packed bytes cannot stand for (neither is looked for in a table
// known to be as prepared).
bool IndexFirstTable(const PairTable& table, bool as_prepared, IndexedFirstTable& index) {
  if (!as_prepared && !(Packable(table) && SortedByAngle(table))) return false;
  // Sorted, the entries of an angle follow one another: each entry stores
  // where its angle's run ends (a plain store: counting would chain every
  // entry of a run through the same memory word), and the first entry of
  // angle a or more is the furthest end of any smaller angle.
  std::array<int, 256> run_end{};
  for (int j = 0; j < table.count; ++j) {
    const MinutiaPair& p = table.entries[j];
    run_end[p.first_angle & 0xFF] = j + 1;
    index.second_angle[j] = static_cast<uint8_t>(p.second_angle);
    index.length[j] = static_cast<uint8_t>(p.length);
  }
  for (int j = table.count; j < table.count + kFilterBlock; ++j)
    index.second_angle[j] = index.length[j] = 0;
  int below = 0;
  for (int a = 0; a < 256; ++a) {
    index.from[a] = below;
    below = std::max(below, run_end[a]);
  }
  index.from[256] = below;
  return true;
}

// Scores the first-table entries [begin, end), all inside t's window, in
// order. Thirty-two entries at a time are tested against the cheap conditions
// of PairsMayCorrespond (byte arithmetic wraps exactly like the circular
// difference of angles), and only those passing are scored.
[[gnu::always_inline]] inline bool ScoreWindow(const WindowScan& s, int t,
                                               const IndexedFirstTable& index, int begin, int end,
                                               int& best) {
  if (begin >= end) return true;
  const MinutiaPair& pt = s.t.second.entries[t];
  const auto angle = static_cast<uint8_t>(pt.second_angle - (kWindow - 1));
  const auto length = static_cast<uint8_t>(pt.length - (kMaxLengthGap - 1));
  constexpr auto kAngleSpan = static_cast<uint8_t>(2 * kWindow - 1);
  constexpr auto kLengthSpan = static_cast<uint8_t>(2 * kMaxLengthGap - 1);
  const BlockLanes angles = LoadBlock(kSpreadBytes.lanes[angle]);
  const BlockLanes lengths = LoadBlock(kSpreadBytes.lanes[length]);
  auto passing = [&](int block) {
    const BlockLanes a = LoadBlock(index.second_angle.data() + block) - angles;
    const BlockLanes l = LoadBlock(index.length.data() + block) - lengths;
    return BlockBits(reinterpret_cast<BlockLanes>((a < kAngleSpan) & (l < kLengthSpan)));
  };
  // What scoring needs of t is read for each entry that passes: most
  // windows have none.
  auto score = [&](int block, uint32_t bits) {
    for (; bits != 0; bits &= bits - 1)
      if (!ScoreNearEntry(s, SecondPair(s, t), block + std::countr_zero(bits), best)) return false;
    return true;
  };
  int block = begin;
  for (; end - block >= kFilterBlock; block += kFilterBlock)
    if (!score(block, passing(block))) return false;
  // The last, partial block: lanes from end on belong to later windows.
  return block >= end || score(block, passing(block) & ((uint32_t{1} << (end - block)) - 1));
}

// The entries [begin, end) of the sorted first table that a scan takes, all
// inside the window; none when begin >= end.
struct Run {
  int begin;
  int end;
};

// The scan for a window that cannot reach across angle 0 (first_angle
// 10..245), found by index: entries before the window only move start to the
// last of them, and the window is one run of the sorted table. Without a
// window the scan runs to the end and start stays.
Run IndexedRun(int angle, const IndexedFirstTable& index, int& start) {
  const int begin = std::max(start, index.from[angle - kWindow + 1]);
  const int end = index.from[angle + kWindow];
  if (begin < end) start = std::max(start, begin - 1);
  return {begin, end};
}

// The scan for a window reaching across angle 0 (first_angle 0..9 or
// 246..255), found by index. The window is then a first run [0, p) and a
// last run [q, n) of the sorted table; the entries of the run on the far
// side of 0 are the ones that restart the next scan at 0. From inside the
// first run the scan takes the rest of it, and the last run too when nothing
// lies between; from between the runs it moves start up to the last run and
// takes that, or, when there is none, steps back to where it began; from
// inside the last run it takes the rest of it.
Run WrappedRun(int angle, int n, const IndexedFirstTable& index, int& start) {
  const bool low = angle < kWindow;
  const int p = index.from[low ? angle + kWindow : angle - kWrappedGap];
  const int q = index.from[low ? angle + kWrappedGap + 1 : angle - kWindow + 1];
  Run run{start, n};
  bool restart = false;  // an entry from across 0 is taken
  if (start < p) {
    if (p < q) run.end = p;
    restart = !low || (run.end == n && q < n);
  } else if (start < q) {
    if (q == n) return {0, 0};
    run.begin = q;
    start = q - 1;
    restart = low;
  } else {
    restart = low;
  }
  if (restart) start = 0;
  return run;
}

}  // namespace

ZENTROVA_VECTOR_CLONES void SearchPairWindow(const WorkingTemplates& templates,
                                             const PairTables& tables, WindowCandidates& out) {
  const WindowScan s{templates, tables, out};
  s.out.count = 0;
  s.out.sum = 0;
  s.out.rotation_histogram.fill(0);
  IndexedFirstTable index;
  const bool indexed = IndexFirstTable(s.t.first, s.t.as_prepared, index) &&
                       (s.t.as_prepared || Packable(s.t.second));
  int start = 0;
  for (int t = 0; t < s.t.second.count; ++t) {
    const MinutiaPair& pt = s.t.second.entries[t];
    int best = 0;
    bool room;
    if (!indexed) {
      room = ScanFromStart(s, t, start, best);
    } else {
      const Run run = pt.first_angle >= kWindow && pt.first_angle + kWindow <= 255
                          ? IndexedRun(pt.first_angle, index, start)
                          : WrappedRun(pt.first_angle, s.t.first.count, index, start);
      room = ScoreWindow(s, t, index, run.begin, run.end, best);
    }
    s.out.sum += best;
    if (!room) return;
  }
}

}  // namespace zentrova
