// Soak run of the one-to-many search: application threads share one search
// object while others create, use and destroy objects of their own, for a
// given time. Every answer must equal the single-thread answer, resident
// memory must stay flat and no thread may be left behind.
//
//   soak-search [MINUTES] [SHARING_THREADS] [OWN_THREADS] [SAMPLES_DIR]
//
// Prints a line of figures every 30 seconds and a summary; exits 1 on a
// wrong answer, growing memory or a thread left over.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pgm_io.h"
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

namespace {

constexpr size_t kT = ZENTROVA_TEMPLATE_SIZE;

// A sample print moved by (dx, dy) pixels, white filling in.
std::vector<uint8_t> Shifted(const std::vector<uint8_t>& image, int dx, int dy) {
  std::vector<uint8_t> out(image.size(), 255);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 280; ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < 280 && sy < 320)
        out[size_t(y) * 280 + x] = image[size_t(sy) * 280 + sx];
    }
  return out;
}

long ProcessValue(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}
long ResidentKb() {
  return ProcessValue("VmRSS:");
}
long Threads() {
  return ProcessValue("Threads:");
}

struct Answer {
  int32_t result = 0;
  int32_t index = -1;
  std::vector<int32_t> scores;
  bool operator==(const Answer&) const = default;
};

using Pairs = std::set<std::tuple<int32_t, int32_t, int32_t>>;

int32_t ZENTROVA_CALL Collect(void* user, int32_t first, int32_t second, int32_t score, int64_t,
                              int64_t) {
  if (first >= 0) static_cast<Pairs*>(user)->emplace(first, second, score);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 30;
  const int sharing = argc > 2 ? std::atoi(argv[2]) : 4;
  const int owning = argc > 3 ? std::atoi(argv[3]) : 2;
  const std::string samples = argc > 4 ? argv[4] : ZENTROVA_SOURCE_DIR "/samples";

  // The gallery: every sample print at 16 shifts; the probes: the prints as they are.
  std::vector<uint8_t> gallery;
  std::vector<std::vector<uint8_t>> probes;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    if (entry.path().extension() != ".pgm") continue;
    auto image = zentrova_io::ReadPgm(entry.path().string());
    if (!image || image->width != 280 || image->height != 320) continue;
    for (int shift = 0; shift < 16; ++shift) {
      std::vector<uint8_t> pixels =
          Shifted(image->pixels, (shift % 4) * 5 - 7, (shift / 4) * 5 - 7);
      std::vector<uint8_t> t(kT);
      if (ExtractFeatures(pixels.data(), 280, 320, t.data()) != 1) continue;
      if (shift == 5) probes.push_back(t);
      gallery.insert(gallery.end(), t.begin(), t.end());
    }
  }
  const int32_t count = int32_t(gallery.size() / kT);
  if (probes.empty() || count < 2) {
    std::fprintf(stderr, "soak-search: no sample prints in %s\n", samples.c_str());
    return 2;
  }
  // Single-thread answers: every probe at every level, with and without
  // scores, and the duplicate pairs of the first 40 entries at level 2.
  std::vector<std::vector<Answer>> reference(probes.size(), std::vector<Answer>(10));
  for (size_t p = 0; p < probes.size(); ++p)
    for (int32_t level = 0; level < 5; ++level)
      for (int with_scores = 0; with_scores < 2; ++with_scores) {
        Answer& a = reference[p][size_t(level * 2 + with_scores)];
        a.scores.assign(with_scores ? size_t(count) : 0, 0);
        a.result = IdentifyFinger(probes[p].data(), gallery.data(), count, level, 1, &a.index,
                                  with_scores ? a.scores.data() : nullptr);
      }
  const int32_t dedup_count = std::min<int32_t>(count, 40);
  Pairs reference_pairs;
  FindDuplicates(gallery.data(), dedup_count, 2, 1, Collect, &reference_pairs);

  const long threads_before = Threads();
  ZentrovaSearch* shared = CreateSearch(4);
  if (shared == nullptr) return 2;
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0}, wrong{0}, objects{0};
  auto check = [&](ZentrovaSearch* search, std::mt19937& rng) {
    const size_t p = rng() % probes.size();
    const int32_t level = int32_t(rng() % 5);
    const int with_scores = int(rng() % 2);
    Answer a;
    a.scores.assign(with_scores ? size_t(count) : 0, 0);
    a.result = IdentifyFingerWith(search, probes[p].data(), gallery.data(), count, level, &a.index,
                                  with_scores ? a.scores.data() : nullptr);
    if (!(a == reference[p][size_t(level * 2 + with_scores)])) ++wrong;
    if (rng() % 8 == 0) {
      Pairs pairs;
      if (FindDuplicatesWith(search, gallery.data(), dedup_count, 2, Collect, &pairs) != 1 ||
          pairs != reference_pairs)
        ++wrong;
    }
    ++calls;
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < sharing; ++i)
    workers.emplace_back([&, i] {
      std::mt19937 rng(unsigned(100 + i));
      while (!stop) check(shared, rng);
    });
  for (int i = 0; i < owning; ++i)
    workers.emplace_back([&, i] {
      std::mt19937 rng(unsigned(200 + i));
      while (!stop) {
        ZentrovaSearch* own = CreateSearch(int32_t(1 + rng() % 4));
        if (own == nullptr) {
          ++wrong;
          continue;
        }
        for (int k = int(rng() % 4); k >= 0; --k) check(own, rng);
        DestroySearch(own);
        ++objects;
      }
    });

  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(minutes * 60));
  long first_rss = -1, peak_rss = 0, last_rss = 0;
  std::printf(
      "soak-search: %d entries, %zu probes, %d threads sharing one object, %d with their own\n",
      count, probes.size(), sharing, owning);
  std::printf("%8s %10s %8s %8s %8s %8s\n", "seconds", "calls", "objects", "wrong", "rss_kb",
              "threads");
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    std::this_thread::sleep_until(std::min(end, now + std::chrono::seconds(30)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    last_rss = ResidentKb();
    // Memory is measured from the end of the first minute, once every
    // object and worker has reached its working size.
    if (first_rss < 0 && seconds >= 60) first_rss = last_rss;
    peak_rss = std::max(peak_rss, last_rss);
    std::printf("%8.0f %10ld %8ld %8ld %8ld %8ld\n", seconds, calls.load(), objects.load(),
                wrong.load(), last_rss, Threads());
    std::fflush(stdout);
  }
  stop = true;
  for (std::thread& t : workers) t.join();
  DestroySearch(shared);
  const long threads_after = Threads();
  const long growth = first_rss < 0 ? 0 : last_rss - first_rss;
  const bool flat = growth < 4096;  // less than 4 MB over the run
  std::printf(
      "summary: %ld calls, %ld objects created and destroyed, %ld wrong answers; resident "
      "%ld kB after the first minute, %ld kB at the end (peak %ld kB, growth %ld kB); "
      "threads %ld before, %ld after\n",
      calls.load(), objects.load(), wrong.load(), first_rss, last_rss, peak_rss, growth,
      threads_before, threads_after);
  return wrong == 0 && flat && threads_after == threads_before ? 0 : 1;
}
