// Runs every fuzz target on fixed pseudo-random inputs and on each input
// under fuzz/corpus/<target>/: the seeds that lead a fuzzer into the deep
// paths (real templates, a print's ridges) and every input that ever broke
// something, so that the ordinary suite and its sanitizer build keep them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "../fuzz/fuzz_targets.h"

namespace {

using Target = int (*)(const uint8_t*, size_t);

void Replay(Target target, const char* corpus, int random_inputs, size_t max_size) {
  std::mt19937 rng(12345);
  for (int i = 0; i < random_inputs; ++i) {
    std::vector<uint8_t> input(1 + rng() % max_size);
    for (uint8_t& b : input) b = uint8_t(rng());
    target(input.data(), input.size());
  }
  const std::filesystem::path dir =
      std::filesystem::path(ZENTROVA_SOURCE_DIR) / "fuzz/corpus" / corpus;
  // Every target has a seed corpus in the tree: a missing folder is a fault.
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++replayed;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    target(input.data(), input.size());
  }
  EXPECT_GT(replayed, 0) << dir;
}

TEST(FuzzReplay, ExtractFeatures) {
  Replay(zentrova_fuzz::FuzzExtractFeatures, "extract_features", 8, 4096);
}
TEST(FuzzReplay, MatchFinger) {
  Replay(zentrova_fuzz::FuzzMatchFinger, "match_finger", 200, 1000);
}
TEST(FuzzReplay, CollectFeature) {
  Replay(zentrova_fuzz::FuzzCollectFeature, "collect_feature", 200, 1500);
}
TEST(FuzzReplay, GetSortedIndex) {
  Replay(zentrova_fuzz::FuzzGetSortedIndex, "get_sorted_index", 200, 400);
}
TEST(FuzzReplay, ImportMinutiaRecord) {
  Replay(zentrova_fuzz::FuzzImportMinutiaRecord, "import_minutia_record", 2000, 300);
}
TEST(FuzzReplay, CompareRecords) {
  Replay(zentrova_fuzz::FuzzCompareRecords, "compare_records", 2000, 600);
}
TEST(FuzzReplay, ExtractRecord) {
  Replay(zentrova_fuzz::FuzzExtractRecord, "extract_record", 8, 4096);
}

}  // namespace
