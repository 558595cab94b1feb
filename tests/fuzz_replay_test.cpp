// Runs every fuzz target on fixed pseudo-random inputs and on each input
// under fuzz/corpus/<target>/: the seeds that lead a fuzzer into the deep
// paths (real templates, a print's ridges) and every input that ever broke
// something, so that the ordinary suite and its sanitizer build keep them.
#include <gtest/gtest.h>

#include "../fuzz/fuzz_targets.h"
#include "fuzz_replay.h"

namespace {

using zentrova_test::Replay;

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
TEST(FuzzReplay, ImportRecordRaw) {
  Replay(zentrova_fuzz::FuzzImportRecordRaw, "import_record_raw", 2000, 300);
}
TEST(FuzzReplay, SearchDifferential) {
  Replay(zentrova_fuzz::FuzzSearchDifferential, "search_differential", 40, 3000);
}
#if !defined(_WIN32)
// The target draws into a framebuffer window; on Windows DisplayImage takes a
// window handle, and the GDI back end has tests of its own.
TEST(FuzzReplay, DisplayImage) {
  Replay(zentrova_fuzz::FuzzDisplayImage, "display_image", 500, 200);
}
#endif
TEST(FuzzReplay, DesScramble) {
  Replay(zentrova_fuzz::FuzzDesScramble, "des_scramble", 300, 600);
}
TEST(FuzzReplay, ExchangeRoundTrip) {
  Replay(zentrova_fuzz::FuzzExchangeRoundTrip, "exchange_round_trip", 300, 961);
}
TEST(FuzzReplay, ExtractRecord) {
  Replay(zentrova_fuzz::FuzzExtractRecord, "extract_record", 8, 4096);
}

}  // namespace
