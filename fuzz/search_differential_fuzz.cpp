#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "fuzz_targets.h"
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

namespace {

using Pair = std::tuple<int32_t, int32_t, int32_t>;  // first, second, score

struct Reports {
  std::vector<Pair> pairs;
  int64_t last_done = -1;
  int64_t total = -1;
  int32_t stop_after = -1;  // pairs to take before stopping, -1 for all
};

int32_t ZENTROVA_CALL Collect(void* user, int32_t first, int32_t second, int32_t score,
                              int64_t done, int64_t total) {
  auto* r = static_cast<Reports*>(user);
  if (done < r->last_done || done > total) __builtin_trap();
  r->last_done = done;
  r->total = total;
  if (first < 0) return 0;
  r->pairs.emplace_back(first, second, score);
  return r->stop_after >= 0 && int32_t(r->pairs.size()) >= r->stop_after;
}

// The search object lives across inputs, as an application keeps it.
ZentrovaSearch* SharedSearch() {
  static ZentrovaSearch* search = CreateSearch(3);
  return search;
}

}  // namespace

// Byte 0 the level (and whether templates are brought into range), byte 1
// the gallery size 0..12 and the thread count; then a probe and the gallery
// entries in the clear. The search (with and without scores, on its own
// threads and on the object's) and the duplicate search must give exactly
// the answer of the plain loop over GetSortedIndex and MatchFingerScore.
int FuzzSearchDifferential(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t level = int32_t(data[0] % 7) - 1;
  const bool raw = (data[0] & 0x80) != 0;
  const int32_t count = data[1] % 13;
  const int32_t threads = 1 + (data[1] >> 4) % 4;
  data += 2, size -= 2;
  constexpr size_t kT = ZENTROVA_TEMPLATE_SIZE;
  std::vector<uint8_t> all((size_t(count) + 1) * kT, 0);
  // Short inputs repeat, so that galleries hold equal and near-equal entries.
  for (size_t i = 0; i < all.size() && size > 0; ++i) all[i] = data[i % size];
  for (size_t t = 0; t <= size_t(count); ++t) {
    if (!raw) MakeTemplateValid(&all[t * kT]);
    Encoder(&all[t * kT], int32_t(kT));
  }
  const uint8_t* probe = all.data();
  const uint8_t* gallery = all.data() + kT;
  const std::vector<uint8_t> before = all;

  // The plain loop.
  std::vector<int32_t> order(size_t(count) + 1, -7);
  const int32_t sorted = GetSortedIndex(probe, gallery, count, order.data());
  int32_t expected = -101, expected_index = -1;
  std::vector<int32_t> expected_scores(size_t(count), 0);
  bool probe_valid = true;
  {
    int32_t s = 0;
    probe_valid = MatchFingerScore(probe, probe, level, &s) != -1;
  }
  if (sorted == -301) {
    expected = -301;
  } else if (!probe_valid) {
    expected = -1;
  } else {
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = order[size_t(k)];
      int32_t score = 0;
      const int32_t r = MatchFingerScore(probe, gallery + size_t(i) * kT, level, &score);
      expected_scores[size_t(i)] = score;
      if (r == 1 && expected != 1) expected = 1, expected_index = i;
    }
  }

  for (bool with_scores : {false, true}) {
    for (bool object : {false, true}) {
      int32_t index = -7;
      std::vector<int32_t> scores(size_t(count), -7);
      const int32_t r = object ? IdentifyFingerWith(SharedSearch(), probe, gallery, count, level,
                                                    &index, with_scores ? scores.data() : nullptr)
                               : IdentifyFinger(probe, gallery, count, level, threads, &index,
                                                with_scores ? scores.data() : nullptr);
      if (r != expected) __builtin_trap();
      if ((r == 1 || r == -101 || r == -1) && index != expected_index) __builtin_trap();
      if (with_scores && (r == 1 || r == -101) && scores != expected_scores) __builtin_trap();
    }
  }

  // Every pair, and a search stopped after the first report.
  std::set<Pair> expected_pairs;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j) {
      int32_t score = 0;
      if (MatchFingerScore(gallery + size_t(i) * kT, gallery + size_t(j) * kT, level, &score) == 1)
        expected_pairs.emplace(i, j, score);
    }
  const int64_t total = int64_t(count) * (count - 1) / 2;
  for (bool object : {false, true}) {
    Reports r;
    const int32_t result =
        object ? FindDuplicatesWith(SharedSearch(), gallery, count, level, Collect, &r)
               : FindDuplicates(gallery, count, level, threads, Collect, &r);
    if (result != 1 || r.last_done != total || r.total != total) __builtin_trap();
    if (std::set<Pair>(r.pairs.begin(), r.pairs.end()) != expected_pairs ||
        r.pairs.size() != expected_pairs.size())
      __builtin_trap();
    if (!expected_pairs.empty()) {
      Reports once;
      once.stop_after = 1;
      const int32_t stopped =
          object ? FindDuplicatesWith(SharedSearch(), gallery, count, level, Collect, &once)
                 : FindDuplicates(gallery, count, level, threads, Collect, &once);
      if (stopped != 0 || once.pairs.size() != 1 || !expected_pairs.count(once.pairs[0]))
        __builtin_trap();
    }
  }
  if (all != before) __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzSearchDifferential)
