// Whole-finger records through the program and on the real prints: `extract
// --record` writes what ExtractRecord gives, refuses what it refuses, and
// the originals of the sets are nearly all accepted with more minutiae than
// the template path finds on their 280 x 320 windows.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "cli_runner.h"
#include "image_decoding.h"
#include "image_writers.h"
#include "parallel_work.h"
#include "test_support.h"
#include "zentrova/record.h"
#include "zentrova/zentrova.h"

namespace zentrova_test {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(ZENTROVA_SOURCE_DIR) + "/samples/";

std::vector<uint8_t> LibraryRecord(const zentrova_tools::GrayImage& image, int dpi,
                                   int* result = nullptr) {
  std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
  int32_t length = 0;
  const int r = ExtractRecord(image.pixels.data(), image.width, image.height, dpi, record.data(),
                              int32_t(record.size()), &length);
  if (result) *result = r;
  record.resize(r == ZENTROVA_OK ? size_t(length) : 0);
  return record;
}

TEST(CliRecord, WritesTheLibrarysRecords) {
  ScratchDir dir("record");
  const std::vector<std::string> names = {"finger1_1", "finger2_3", "finger3_2"};
  std::vector<std::string> arguments = {"extract", "--record", "--out-dir", dir / "out"};
  for (const std::string& name : names) arguments.push_back(kSamples + name + ".pgm");
  const CliRun batch = RunCli(arguments, dir.path());
  ASSERT_EQ(batch.status, 0) << batch.err;
  for (const std::string& name : names) {
    const auto image = zentrova_tools::DecodeImageFile(kSamples + name + ".pgm");
    EXPECT_EQ(ReadBytes(dir / ("out/" + name + ".iso")), LibraryRecord(image, 500)) << name;
  }

  // One image at a stated resolution, with its JSON line.
  const CliRun one = RunCli({"extract", "--record", kSamples + "finger1_1.pgm", "--dpi", "400",
                             "-o", dir / "one.iso", "--json"},
                            dir.path());
  ASSERT_EQ(one.status, 0) << one.err;
  const auto image = zentrova_tools::DecodeImageFile(kSamples + "finger1_1.pgm");
  const std::vector<uint8_t> expected = LibraryRecord(image, 400);
  EXPECT_EQ(ReadBytes(dir / "one.iso"), expected);
  const nlohmann::json line = nlohmann::json::parse(one.out);
  EXPECT_EQ(line["status"], "extracted");
  EXPECT_EQ(line["record"]["bytes"], expected.size());
  EXPECT_EQ(line["record"]["minutiae"], expected[27]);
  EXPECT_EQ(line["record"]["width"], 350);
  EXPECT_EQ(line["record"]["height"], 400);
  EXPECT_EQ(line["source"]["dpi"], 400);
}

// A blank image is refused (exit 1), an image too large for a record and a
// record with --stages are bad input (exit 2); none leaves a file.
TEST(CliRecord, RefusalsAndBadInputWriteNothing) {
  ScratchDir dir("record-bad");
  const std::vector<uint8_t> blank(300 * 300, 255);
  ASSERT_TRUE(WriteImage(ImageKind::kPng, dir / "blank.png", 300, 300, 1, blank.data()));
  const std::vector<uint8_t> wide(2100 * 80, 128);
  ASSERT_TRUE(WriteImage(ImageKind::kPng, dir / "wide.png", 2100, 80, 1, wide.data()));
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"extract", "--record", dir / "blank.png", "-o", dir / "out.iso"}, 1},
      {{"extract", "--record", dir / "wide.png", "-o", dir / "out.iso"}, 2},
      {{"extract", "--record", kSamples + "finger1_1.pgm", "--dpi", "20", "-o", dir / "out.iso"},
       2},
      {{"extract", "--record", kSamples + "finger1_1.pgm", "--stages", dir / "st", "-o",
        dir / "out.iso"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[2]);
    const CliRun run = RunCli(c.arguments, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.iso"));
  }
}

// The originals of the sets: at most 1% refused over all of them, and in
// each set a median minutia count no lower than the template path's on the
// prepared 280 x 320 windows.
TEST(RecordPrints, OriginalsAreAcceptedWithTheWholeFinger) {
  ZENTROVA_REQUIRE_DATA();
  int images = 0, refused = 0;
  for (const char* set : kDataSets) {
    SCOPED_TRACE(set);
    std::vector<std::string> names;
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression = 1; impression <= 8; ++impression)
        names.push_back(std::to_string(finger) + "_" + std::to_string(impression));
    std::vector<int> record_counts(names.size(), -1), template_counts(names.size(), -1);
    zentrova_tools::ParallelFor(names.size(), [&](size_t i) {
      const auto image =
          zentrova_tools::DecodeImageFile((DataDir() / set / (names[i] + ".tif")).string());
      int result = 0;
      const std::vector<uint8_t> record = LibraryRecord(image, 500, &result);
      if (result == ZENTROVA_OK) record_counts[i] = record[27];
      auto prepared = LoadPrint(set, names[i]);
      std::vector<uint8_t> feature(ZENTROVA_TEMPLATE_SIZE);
      if (prepared && ExtractFeatures(prepared->pixels.data(), ZENTROVA_IMAGE_WIDTH,
                                      ZENTROVA_IMAGE_HEIGHT, feature.data()) == ZENTROVA_OK) {
        Encoder(feature.data(), ZENTROVA_TEMPLATE_SIZE);
        template_counts[i] = feature[22] | feature[23] << 8;
      }
    });
    images += int(names.size());
    refused += int(std::count(record_counts.begin(), record_counts.end(), -1));
    const auto median = [](std::vector<int> counts) {
      counts.erase(std::remove(counts.begin(), counts.end(), -1), counts.end());
      std::sort(counts.begin(), counts.end());
      return counts.empty() ? 0 : counts[counts.size() / 2];
    };
    EXPECT_GE(median(record_counts), median(template_counts));
    EXPECT_GE(median(record_counts), 20);
  }
  EXPECT_LE(refused * 100, images) << refused << " of " << images << " refused";
}

}  // namespace
}  // namespace zentrova_test
