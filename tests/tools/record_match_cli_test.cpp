// The record commands of the program: match and identify --top K on
// records (or images, their records extracted), xyt text made into an ISO
// record, and evaluate --records with both paths side by side.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "test_support.h"
#include "zentrova/record.h"

namespace zentrova_test {
namespace {

const std::string kSamples = std::string(ZENTROVA_SOURCE_DIR) + "/samples/";

// Records of the bundled samples, written by extract --record.
void WriteSampleRecords(const ScratchDir& dir) {
  for (const char* name : {"finger1_1", "finger1_2", "finger2_1", "finger3_1"}) {
    const CliRun run = RunCli(
        {"extract", "--record", kSamples + name + ".pgm", "-o", dir / (std::string(name) + ".iso")},
        dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
}

TEST(CliRecordMatch, MatchDecidesAtTheThresholdOfTheFalseMatchRate) {
  ScratchDir dir("record-match");
  WriteSampleRecords(dir);
  const CliRun genuine = RunCli({"match", "finger1_1.iso", "finger1_2.iso", "--json"}, dir.path());
  ASSERT_EQ(genuine.status, 0) << genuine.err;
  const auto g = nlohmann::json::parse(genuine.out);
  EXPECT_TRUE(g["record"].get<bool>());
  EXPECT_EQ(g["threshold"].get<int>(), ZENTROVA_RECORD_SCORE_FMR_1E3);
  EXPECT_GE(g["score"].get<int>(), ZENTROVA_RECORD_SCORE_FMR_1E3);
  // The same score either way round, and from the image with --record.
  const CliRun swapped = RunCli({"match", "finger1_2.iso", "finger1_1.iso", "--json"}, dir.path());
  EXPECT_EQ(nlohmann::json::parse(swapped.out)["score"], g["score"]);
  const CliRun image = RunCli(
      {"match", "--record", kSamples + "finger1_2.pgm", "finger1_1.iso", "--json"}, dir.path());
  EXPECT_EQ(nlohmann::json::parse(image.out)["score"], g["score"]);

  const CliRun impostor =
      RunCli({"match", "finger1_1.iso", "finger2_1.iso", "--fmr", "1e-2"}, dir.path());
  EXPECT_EQ(impostor.status, 1) << impostor.out;
  EXPECT_NE(impostor.out.find("no match"), std::string::npos) << impostor.out;

  // A broken record is bad input, named.
  std::filesystem::copy_file(dir / "finger1_1.iso", dir / "cut.iso");
  std::filesystem::resize_file(dir / "cut.iso", 40);
  const CliRun cut = RunCli({"match", "cut.iso", "finger1_1.iso"}, dir.path());
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("record length field"), std::string::npos) << cut.err;
  const CliRun fmr =
      RunCli({"match", "finger1_1.iso", "finger1_2.iso", "--fmr", "0.5"}, dir.path());
  EXPECT_EQ(fmr.status, 2);
}

TEST(CliRecordMatch, IdentifyListsTheBestRecordsAndXytBecomesARecord) {
  ScratchDir dir("record-identify");
  WriteSampleRecords(dir);
  const CliRun run = RunCli(
      {"identify", "finger1_1.iso", dir.path().string(), "--top", "2", "--fmr", "1e-4", "--json"},
      dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto j = nlohmann::json::parse(run.out);
  ASSERT_EQ(j["best"].size(), 2u);  // itself, then the other impression
  EXPECT_NE(j["best"][0]["record"].get<std::string>().find("finger1_1.iso"), std::string::npos);
  EXPECT_NE(j["best"][1]["record"].get<std::string>().find("finger1_2.iso"), std::string::npos);
  EXPECT_GE(j["best"][0]["score"].get<int>(), j["best"][1]["score"].get<int>());

  // xyt text of a template, as an ISO record, matches the template's own export.
  ASSERT_EQ(
      RunCli({"export", "--format", "xyt", kSamples + "finger2_1.pgm", "f.xyt"}, dir.path()).status,
      0);
  ASSERT_EQ(RunCli({"export", kSamples + "finger2_1.pgm", "f.iso"}, dir.path()).status, 0);
  const CliRun import =
      RunCli({"import", "--format", "xyt", "--size", "280x320", "f.xyt", "fx.iso"}, dir.path());
  ASSERT_EQ(import.status, 0) << import.err;
  const CliRun match = RunCli({"match", "fx.iso", "f.iso", "--fmr", "1e-5"}, dir.path());
  EXPECT_EQ(match.status, 0) << match.out << match.err;
  const CliRun no_size = RunCli({"import", "--format", "xyt", "f.xyt", "g.iso"}, dir.path());
  EXPECT_EQ(no_size.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "g.iso"));
}

TEST(CliRecordMatch, EvaluateSetsBothPathsSideBySide) {
  ZENTROVA_REQUIRE_DATA();
  ScratchDir dir("record-evaluate");
  const CliRun run = RunCli({"evaluate", (DataDir() / "FVC2002_DB3_B").string(), "--records",
                             "--all-impostors", "--json"},
                            dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto set = nlohmann::json::parse(run.out)["sets"][0];
  ASSERT_TRUE(set.contains("records"));
  const auto& points = set["records"]["rates"]["points"];
  ASSERT_EQ(points.size(), 4u);  // FMR 1e-2 .. 1e-5
  EXPECT_TRUE(points[0]["measurable"].get<bool>());
  EXPECT_FALSE(points[3]["measurable"].get<bool>());  // 2,800 impostor pairs
  EXPECT_LE(points[0]["fmr"].get<double>(), 1e-2);
  EXPECT_LT(set["records"]["rates"]["eer"].get<double>(), set["templates"]["eer"].get<double>());
  EXPECT_EQ(set["records"]["at_template_levels"].size(), 5u);
}

}  // namespace
}  // namespace zentrova_test
