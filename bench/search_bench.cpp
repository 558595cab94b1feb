// One-to-many search over the real gallery (real_gallery.h: 2,528 templates
// of the three sets) and the one-to-one comparisons it is made of.
//
// BM_ImpostorPairs / BM_GenuinePairs: the usual protocol's pairs within each
// of the three sets (first impressions of different fingers; all pairs of
// impressions of a finger) at level 2 with MatchFinger, the pairs that share
// their second template one after another. BM_Search: IdentifyFinger with a
// probe whose finger is not in the gallery, so every entry is compared;
// comparisons per second of wall time on one thread and on every core.
//
// Where a comparison spends its time (callgrind, instructions; stages
// include what they call, percentages are of the whole comparison).
// Impostor pairs (MatchFinger, no score asked for): 171,000 instructions a
// comparison, 1.3 passes each (pre-aligned by singular points, then not):
//   correspondence window search ........ 43 %  (the pre-filter in blocks of
//       32 entries and the per-entry scan around it; scoring the entries
//       that pass 7 %; the first table's angle index 4 %)
//   pair tables .......................... 35 %  (building the first
//       template's table 24 %, of it pair enumeration and the bucket walk
//       most, line directions 3 %; angle sorts 8 %; renumbering after
//       pre-alignment 4 %)
//   rotation: votes, the consistent sum, the turn and the shift votes 10 %
//   shift peaks 2 %, overlap crop 3 %, singular-point pre-alignment 2 %
//   position check, grouping, decoding, scoring: the rest
// Of the impostor passes that get past the window search three in four end
// at the rotation's sum, which is taken before anything is turned or votes for
// the shift; the shift histograms' sharpness is taken only when the final
// score needs it.
// A search comparison (probe first, every entry new; IdentifyFinger on one
// thread): 120,000 instructions: window search 38 % (the angle index of the
// probe's table 5 %); the entry's pair table 23 %, built for every entry,
// and its first entries sorted when the probe has fewer minutiae 4 %; the
// probe's table rebuilt after pre-alignment 9 %; copying the probe's cached
// sorted table 3 %, renumbering the entry's after pre-alignment 3 %;
// pre-alignment 3 %; rotation 6 %; line directions (both tables) 3 %.
// Loops whose branches were coin tosses (pair enumeration into length
// buckets, the angle index, table compaction, the rotation's sum, kind
// factors of the similarity, the crop's renumbering, the kept list of
// rotation-consistent candidates) run without branches on the data:
// callgrind's branch model counts 550 mispredicted branches an impostor
// comparison (330 a search comparison, not measured again after the last two
// changes), against 1,790 and 1,250 before.
// Pair enumeration takes each squared length's bucket from one table of
// 55,225 bytes (root and range test in one load): 14 % fewer instructions
// in the table build, 40 fewer mispredicted branches a comparison.
// Next steps: the per-entry overhead of the window search (about 70
// instructions for every second-table entry before any scoring: window
// bounds, block loads, the loop over passing lanes, whose end is still
// mispredicted about once per scored entry; one masked loop for every block
// of a window instead of full blocks and a partial one cost 10 % more
// there); pair enumeration (the bucket store; a 32-bit vector form of the
// squared lengths gained nothing on SSE2, which lacks a 32-bit multiply);
// the probe's angle index, which could be kept with its cached sorted table
// (its entries now store where each angle's run ends rather than count into
// one word); and for genuine pairs (420,000 instructions a comparison) the
// verification stages, untouched here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "match/compare/match_finger.h"
#include "real_gallery.h"
#include "zentrova/search.h"

namespace {

using zentrova_bench::RealTemplate;
using zentrova_bench::Record;

const std::vector<RealTemplate>& FirstImpressions() {
  static const std::vector<RealTemplate> t = zentrova_bench::RealTemplates({1}, 1);
  return t;
}

const std::vector<RealTemplate>& AllImpressions() {
  static const std::vector<RealTemplate> t =
      zentrova_bench::RealTemplates({1, 2, 3, 4, 5, 6, 7, 8}, 1);
  return t;
}

void RunPairs(benchmark::State& state, const std::vector<RealTemplate>& t, bool genuine) {
  std::vector<std::pair<const Record*, const Record*>> pairs;
  for (size_t b = 0; b < t.size(); ++b)
    for (size_t a = 0; a < b; ++a)
      if (t[a].set == t[b].set && (t[a].finger == t[b].finger) == genuine)
        pairs.emplace_back(&t[a].scrambled, &t[b].scrambled);
  if (pairs.empty()) {
    state.SkipWithError("no real templates (data folder absent)");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zentrova::MatchFinger(pairs[next].first->data(), pairs[next].second->data(), 2, nullptr));
    next = next + 1 == pairs.size() ? 0 : next + 1;
  }
  state.counters["comparisons_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pairs"] = double(pairs.size());
}

void BM_ImpostorPairs(benchmark::State& state) {
  RunPairs(state, FirstImpressions(), false);
}
BENCHMARK(BM_ImpostorPairs);

void BM_GenuinePairs(benchmark::State& state) {
  RunPairs(state, AllImpressions(), true);
}
BENCHMARK(BM_GenuinePairs);

// The search benchmarks' probes: the first impression, as read, of every
// finger of the three sets (30 probes). Each probe is searched for in the
// gallery of every real template of the other fingers (its own finger's
// impressions and variants left out, so that every entry is compared), range
// 2 copies of it one after another.
constexpr int kProbes = 30;

const std::vector<RealTemplate>& GalleryTemplates() {
  static const std::vector<RealTemplate> all =
      zentrova_bench::RealTemplates({1, 2, 3, 4, 5, 6, 7, 8}, 12);
  return all;
}

struct SearchGallery {
  std::vector<uint8_t> bytes;
  int32_t count = 0;
  const Record* probe = nullptr;
};

// The gallery of probe `p` (0 .. kProbes - 1), or no probe when the
// probe's image gave no template.
SearchGallery MakeSearchGallery(int p, int64_t copies) {
  const int set = p / 10;
  const int finger = 101 + p % 10;
  SearchGallery g;
  for (const RealTemplate& t : GalleryTemplates()) {
    if (t.set == set && t.finger == finger) {
      if (t.impression == 1 && t.variant == 0) g.probe = &t.scrambled;
      continue;
    }
    g.bytes.insert(g.bytes.end(), t.scrambled.begin(), t.scrambled.end());
  }
  const size_t one_copy = g.bytes.size();
  for (int64_t copy = 1; copy < copies; ++copy)
    g.bytes.insert(g.bytes.end(), g.bytes.begin(), g.bytes.begin() + one_copy);
  g.count = int32_t(g.bytes.size() / zentrova::kTemplateSize);
  return g;
}

// Times search(probe, gallery, count, index, scores) over the galleries of
// range 2 copies, one probe an iteration, asking for every score when range
// 1 is 1. Reports the median over the probes of the comparisons a second
// (and the slowest and fastest probe's), each probe's rate its gallery's
// size over the time of its search; probes that match an entry (not a full
// search) are left out and counted.
template <class Searcher>
void RunSearch(benchmark::State& state, Searcher&& search) {
  if (GalleryTemplates().size() < 2000) {
    state.SkipWithError("fewer than 2,000 real templates (data folder absent?)");
    return;
  }
  std::vector<double> rates;
  int matched = 0;
  int64_t gallery = 0;
  int p = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SearchGallery g;
    while (g.probe == nullptr) g = MakeSearchGallery(p++ % kProbes, state.range(2));
    std::vector<int32_t> scores(size_t(g.count));
    int32_t* wanted = state.range(1) != 0 ? scores.data() : nullptr;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    int32_t index = -1;
    const int32_t result = search(g.probe->data(), g.bytes.data(), g.count, &index, wanted);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(index);
    gallery = g.count;
    if (result == -101) {
      rates.push_back(double(g.count) / seconds);
    } else {
      ++matched;
    }
  }
  if (rates.empty()) {
    state.SkipWithError("every probe matched an entry: no full search");
    return;
  }
  std::sort(rates.begin(), rates.end());
  state.counters["gallery"] = double(gallery);
  state.counters["probes"] = double(rates.size());
  state.counters["matched"] = matched;
  state.counters["median_comparisons_per_s"] = rates[rates.size() / 2];
  state.counters["slowest_probe_per_s"] = rates.front();
  state.counters["fastest_probe_per_s"] = rates.back();
}

// {threads, scores, copies}: one thread and every core, on the gallery and
// on 16 copies of it.
void SearchCases(benchmark::internal::Benchmark* b) {
  b->Args({1, 0, 1})->Args({0, 0, 1})->Args({0, 1, 1})->Args({1, 0, 16})->Args({0, 0, 16});
  // Every probe once.
  b->Iterations(kProbes)->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Range 0: threads (0: every core); range 1: 1 to ask for every score;
// range 2: copies of the gallery one after another (a gallery of 16 copies,
// about 40,000 entries, shows the search's rate once starting its threads no
// longer weighs on a call).
void BM_Search(benchmark::State& state) {
  const int32_t threads = int32_t(state.range(0));
  RunSearch(state, [threads](const uint8_t* probe, const uint8_t* gallery, int32_t count,
                             int32_t* index, int32_t* scores) {
    return IdentifyFinger(probe, gallery, count, 2, threads, index, scores);
  });
}
BENCHMARK(BM_Search)->Apply(SearchCases);

// As BM_Search, through one search object kept for every call: its threads
// are started by the first call and only woken by the others. What runs on
// one thread before the workers start (the search order and the probe) is
// 0.35 % of the instructions of a 2,528-entry search but about 5 % of its
// time on 15 cores. Starting and joining 14 threads costs 0.65 to 2 ms a
// call, an object's wake-up 0.02 to 0.06 ms; workers of an object finish
// within 0.3 ms of each other. On a loaded machine a worker the system holds
// up inside a comparison delays the end of the call whichever way the
// threads were started, so all-core figures swing twofold there.
void BM_SearchObject(benchmark::State& state) {
  const std::unique_ptr<ZentrovaSearch, void(ZENTROVA_CALL*)(ZentrovaSearch*)> search(
      CreateSearch(int32_t(state.range(0))), DestroySearch);
  if (!search) {
    state.SkipWithError("CreateSearch failed");
    return;
  }
  RunSearch(state, [&search](const uint8_t* probe, const uint8_t* gallery, int32_t count,
                             int32_t* index, int32_t* scores) {
    return IdentifyFingerWith(search.get(), probe, gallery, count, 2, index, scores);
  });
}
BENCHMARK(BM_SearchObject)->Apply(SearchCases);

}  // namespace
