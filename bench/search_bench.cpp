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
// Where a comparison spends its time (callgrind, instructions; the
// percentages are of the whole comparison, stages include what they call).
// Impostor pairs, 282,000 instructions a comparison before this work,
// 1.3 passes each (a pass pre-aligned by singular points, then one without):
//   correspondence window search ........ 44 %  (scoring the pairs that pass
//       the byte pre-filter and their rotation votes 13 %, the pre-filter 12 %,
//       the angle index of the first table 4 %, scans across angle 0 4 %)
//   pair tables .......................... 39 %  (the first template's table
//       20 %, of it line directions 4 %; sorting by angle 8 %; trading roles
//       when the first has fewer minutiae 7 %; renumbering after
//       pre-alignment 7 %)
//   singular-point pre-alignment ......... 4 %
//   rotation estimate, rotation-consistent candidates 6 %
//   shift peaks and their sharpness ...... 7 %
//   unscrambling, decoding, grouping, crop, score: the rest
// The search (probe first, every entry new), 232,000 instructions before:
// window search 34 %; the entry's pair table, built for every entry, 20 %
// (sorting it 5 %); the probe's table, built again for every entry, 14 %;
// trading roles and sorting both tables 13 %; pre-alignment and renumbering
// 13 %; unscrambling and validating both records 3 %.
// Since: the probe's table comes from a per-worker cache (the full table
// and its sorted lists once; the part below each entry's length bound is a
// copy, already sorted), the probe is unscrambled and validated once, tables
// are sorted straight into place and filled once per pass, the pre-filter
// works in byte lanes, the shift histograms are smoothed only near their
// votes: 179,000 instructions a search comparison (-23 %), 264,000 an
// impostor pair (-6 %), every score unchanged.
// Then, in the window search: windows across angle 0 found by index like
// the others (their plain scans were a tenth of an impostor pair), both
// kinds of run scored at one place inlined into the loop, pairs passing the
// pre-filter scored with the small root and their second-table reads done
// once per entry, the lane mask by one instruction on SSE2, spread bytes
// from a table; pair tables listing their pairs first, then the line
// directions, then the entries: 156,000 instructions a search comparison,
// 225,000 an impostor pair (-12 % and -13 % against 176,000 and 258,000
// measured the same way before), every score unchanged.
// Where an impostor pair spends its time (callgrind, as above):
//   correspondence window search ........ 39 %  (scoring the pairs that pass
//       the pre-filter 8 %, indexing the first table 5 %)
//   pair tables .......................... 35 %  (the first template's table
//       20 %, of it line directions 5 %; trading roles and sorting 6 %;
//       the second template's table 4 %; renumbering after pre-alignment 4 %)
//   rotation estimate, rotation-consistent candidates 8 %
//   shift peaks and their sharpness ...... 4 %
//   unscrambling 3 %, overlap crop 2 %, singular-point pre-alignment 2 %
// A search comparison: window search 37 %; the entry's pair table 21 % (of
// it line directions 5 %); trading roles and sorting both tables 14 %; the
// probe's table rebuilt after pre-alignment 7 %; renumbering after
// pre-alignment 5 % and the pre-alignment 3 %; rotation 6 %; unscrambling
// the entry 3 %.
// Next steps: line directions without the call into the shared arctangent
// walk (it is out of line in the image code, and the call costs the table
// builds their registers), the sorts' 256-bin passes, and for the threads a
// search object that keeps its workers between calls: on this shared
// machine starting and joining 14 threads took 0.3 to 4 ms a call, as much
// as a whole search of the 2,528 templates on all cores.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "match/match_finger.h"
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

// Range 0: threads (0: every core); range 1: 1 to ask for every score;
// range 2: copies of the gallery one after another (a gallery of 16 copies,
// about 40,000 entries, shows the search's rate once starting its threads no
// longer weighs on a call).
void BM_Search(benchmark::State& state) {
  static const std::vector<RealTemplate> all =
      zentrova_bench::RealTemplates({1, 2, 3, 4, 5, 6, 7, 8}, 12);
  std::vector<uint8_t> gallery;
  const Record* probe = nullptr;
  for (const RealTemplate& t : all) {
    if (t.set == 0 && t.finger == 101) {
      if (t.impression == 1 && t.variant == 0) probe = &t.scrambled;
      continue;
    }
    gallery.insert(gallery.end(), t.scrambled.begin(), t.scrambled.end());
  }
  const size_t one_copy = gallery.size();
  for (int64_t copy = 1; copy < state.range(2); ++copy)
    gallery.insert(gallery.end(), gallery.begin(), gallery.begin() + one_copy);
  const int32_t count = int32_t(gallery.size() / zentrova::kTemplateSize);
  if (probe == nullptr || count < 2000) {
    state.SkipWithError("fewer than 2,000 real templates (data folder absent?)");
    return;
  }
  std::vector<int32_t> scores(count);
  int32_t* wanted = state.range(1) != 0 ? scores.data() : nullptr;
  for (auto _ : state) {
    int32_t index = -1;
    const int32_t result = IdentifyFinger(probe->data(), gallery.data(), count, 2,
                                          int32_t(state.range(0)), &index, wanted);
    if (result != -101) state.SkipWithError("the probe matched an entry: not a full search");
    benchmark::DoNotOptimize(index);
  }
  state.counters["gallery"] = count;
  state.counters["comparisons_per_s"] =
      benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Search)
    ->Args({1, 0, 1})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({0, 0, 16})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
