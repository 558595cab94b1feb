// The record matcher on the whole-finger records of the original images of
// the three sets (240 records, ExtractRecord at 500 dpi), and the ranked
// search of a record gallery on the search object's threads.
//
// BM_CompareRecords: CompareRecords as a caller makes it, both records read
// and prepared in the call, over every pair in turn (mostly impostors).
// BM_ComparePrepared: the comparison alone, both records prepared already.
// BM_PrepareRecord: reading and preparing one record.
// BM_IdentifyRecord/threads: IdentifyRecordWith over a gallery of 24,000
// records (the 240 repeated) on 1, 4, 8 and 15 threads; items are comparisons.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(ZENTROVA_BENCH_HAVE_TOOLS)
#include "image_decoding.h"
#include "interop/record_reader.h"
#include "match/records/compare_prepared.h"
#include "zentrova/record.h"

namespace {

using Record = std::vector<uint8_t>;

// Built by the first call and kept for the whole run, so all benchmarks share one extraction of
// the sets. Skip makes that first call ahead of each timed loop, which keeps decoding and
// extraction out of the measured time.
const std::vector<Record>& Records() {
  static const std::vector<Record> records = [] {
    std::vector<Record> out;
    const std::filesystem::path data(ZENTROVA_DATA_DIR);
    for (const char* set : {"FVC2002_DB1_B", "FVC2002_DB3_B", "FVC2002_DB4_B"}) {
      for (int finger = 101; finger <= 110; ++finger) {
        for (int impression = 1; impression <= 8; ++impression) {
          const auto path =
              data / set / (std::to_string(finger) + "_" + std::to_string(impression) + ".tif");
          if (!std::filesystem::exists(path)) continue;
          const auto image = zentrova_tools::DecodeImageFile(path.string());
          // Allocated at the largest size for the call, then cut to the length written, so that
          // size() is the record's true length wherever it is passed on.
          Record record(ZENTROVA_RECORD_MAX_SIZE);
          int32_t length = 0;
          if (ExtractRecord(image.pixels.data(), image.width, image.height, 500, record.data(),
                            int32_t(record.size()), &length) != ZENTROVA_OK)
            continue;
          record.resize(size_t(length));
          out.push_back(std::move(record));
        }
      }
    }
    return out;
  }();
  return records;
}

// True means the error is already reported and the benchmark must return. Two records are the
// least the pair loops can work with, as they start at a = 0, b = 1.
bool Skip(benchmark::State& state) {
  if (Records().size() >= 2) return false;
  state.SkipWithError("original images not found in ZENTROVA_DATA_DIR");
  return true;
}

void BM_CompareRecords(benchmark::State& state) {
  if (Skip(state)) return;
  const auto& records = Records();
  size_t a = 0, b = 1;
  int64_t sum = 0;
  for (auto _ : state) {
    int32_t score = 0;
    CompareRecords(records[a].data(), int32_t(records[a].size()), records[b].data(),
                   int32_t(records[b].size()), &score);
    sum += score;
    // Walks each unordered pair once and never compares a record with itself. With three records
    // the order is (0,1), (0,2), (1,2); then a = 2 and b = 3 is out of range, and the walk starts
    // again at (0,1).
    if (++b == records.size()) b = ++a + 1;
    if (b >= records.size()) a = 0, b = 1;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareRecords);

// Keeps the order of Records(), so index i means the same record in both. The one minutiae object
// is scratch space, refilled for each record.
std::vector<zentrova::records::PreparedRecord> PreparedAll() {
  std::vector<zentrova::records::PreparedRecord> prepared(Records().size());
  zentrova::records::RecordMinutiae minutiae;
  for (size_t i = 0; i < Records().size(); ++i) {
    zentrova::records::ReadRecord(Records()[i].data(), int(Records()[i].size()), minutiae);
    zentrova::records::PrepareRecord(minutiae, prepared[i]);
  }
  return prepared;
}

void BM_ComparePrepared(benchmark::State& state) {
  if (Skip(state)) return;
  // Done before the loop, so that reading and preparing stay out of the measured time.
  const auto prepared = PreparedAll();
  size_t a = 0, b = 1;
  int64_t sum = 0;
  for (auto _ : state) {
    sum += zentrova::records::ComparePrepared(prepared[a], prepared[b]).raw;
    if (++b == prepared.size()) b = ++a + 1;
    if (b >= prepared.size()) a = 0, b = 1;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComparePrepared);

void BM_PrepareRecord(benchmark::State& state) {
  if (Skip(state)) return;
  const auto& records = Records();
  // Both objects live outside the loop and are reused, so constructing them is not part of the
  // figure.
  zentrova::records::RecordMinutiae minutiae;
  zentrova::records::PreparedRecord prepared;
  size_t i = 0;
  for (auto _ : state) {
    zentrova::records::ReadRecord(records[i].data(), int(records[i].size()), minutiae);
    zentrova::records::PrepareRecord(minutiae, prepared);
    benchmark::DoNotOptimize(prepared.valid[0]);
    i = (i + 1) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrepareRecord);

void BM_IdentifyRecord(benchmark::State& state) {
  if (Skip(state)) return;
  const auto& records = Records();
  constexpr int kRepeats = 100;
  ZentrovaRecordGallery* gallery = CreateRecordGallery();
  for (int r = 0; r < kRepeats; ++r)
    for (const Record& record : records)
      AddRecordToGallery(gallery, record.data(), int32_t(record.size()));
  ZentrovaSearch* search = CreateSearch(int32_t(state.range(0)));
  // Taken from the gallery rather than worked out from kRepeats, so the item count follows the
  // entries it really holds.
  const int32_t count = RecordGallerySize(gallery);
  // The length matches the 10 passed to IdentifyRecordWith below; change them together.
  std::vector<int32_t> indices(10), scores(10);
  size_t probe = 0;
  for (auto _ : state) {
    int32_t found = 0;
    const Record& p = records[probe];
    IdentifyRecordWith(search, p.data(), int32_t(p.size()), gallery, ZENTROVA_RECORD_SCORE_FMR_1E3,
                       10, indices.data(), scores.data(), &found);
    // The step of 37 shares no factor with 240, so with the full set every record serves as probe
    // once before any repeats: 0, 37, ... 222, then 259 wraps to 19.
    probe = (probe + 37) % records.size();
  }
  state.SetItemsProcessed(state.iterations() * count);
  DestroySearch(search);
  DestroyRecordGallery(gallery);
}
// Wall time is needed because work on the search object's threads does not show in the calling
// thread's CPU time, which would inflate the rate.
BENCHMARK(BM_IdentifyRecord)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif
