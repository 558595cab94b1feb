// zentrova-cli as a user meets it: images of every format give the same
// templates as the library on the prepared images, bad input ends with one
// clear line, a documented exit status and no output file, exit statuses of
// the comparison commands, and JSON output.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "cli_runner.h"
#include "image_decoding.h"
#include "image_writers.h"
#include "parallel_work.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace zentrova_test {
namespace {

namespace fs = std::filesystem;

// Splits text at each newline, without the newline itself. A final newline adds no empty entry:
// "a\n" gives one line and "" gives none, while a blank line in the middle counts. The tests rely
// on this to tell exactly one message from silence or two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// No file in the folder but those expected: neither a partial output nor a
// temporary one.
void ExpectOnlyFiles(const fs::path& dir, std::vector<std::string> expected) {
  // Folder iteration has no defined order, so both lists are sorted before they are compared. The
  // runner's own .cli-stdout and .cli-stderr are already removed when RunCli returns, so they do
  // not show up here.
  std::vector<std::string> names = FileNames(dir);
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  // Equality works in both directions: a file that has vanished fails just as an extra one does.
  EXPECT_EQ(names, expected) << "in " << dir;
}

// RunCli changes into the scratch folder before it starts the program, so bare names in the
// arguments are looked up there. The samples lie elsewhere and need their full prefix.
const std::string kSamples = std::string(ZENTROVA_SOURCE_DIR) + "/samples/";

TEST(CliBadInput, EachEndsWithOneLineAStatusAndNoOutput) {
  ScratchDir dir("bad");
  // Small valid files of each format, to be cut short or spoiled.
  std::vector<uint8_t> gray(64 * 48);
  // The remainder keeps each value within 0..250, so it fits a byte. As 7919 % 251 is 138, the
  // pixels run 0, 138, 25, 163 and so on, with large steps between neighbours.
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(i * 7919 % 251);  // detail to encode
  ASSERT_TRUE(WriteImage(ImageKind::kPng, dir / "ok.png", 64, 48, 1, gray.data()));
  ASSERT_TRUE(WriteImage(ImageKind::kBmp, dir / "ok.bmp", 64, 48, 1, gray.data()));
  ASSERT_TRUE(WriteImage(ImageKind::kJpeg, dir / "ok.jpg", 64, 48, 1, gray.data()));
  ASSERT_TRUE(WriteImage(ImageKind::kPgm, dir / "ok.pgm", 64, 48, 1, gray.data()));
  ASSERT_TRUE(WriteTiff(dir / "ok.tif", 64, 48, 1, 8, gray.data()));
  // Keeps the first half of a valid file, so its header still announces the format and the failure
  // comes from the missing rest.
  auto truncated = [&](const std::string& from, const std::string& to) {
    std::vector<uint8_t> b = ReadBytes(dir / from);
    b.resize(b.size() / 2);
    WriteBytes(dir / to, b);
  };
  truncated("ok.png", "cut.png");
  truncated("ok.bmp", "cut.bmp");
  truncated("ok.jpg", "cut.jpg");
  truncated("ok.pgm", "cut.pgm");
  truncated("ok.tif", "cut.tif");
  std::vector<uint8_t> spoiled = ReadBytes(dir / "ok.png");
  // A PNG ends with a 12-byte IEND chunk, preceded by the 4-byte CRC of the chunk before it, so
  // this offset falls in that chunk's last data bytes. XOR with a nonzero value is sure to change
  // the byte, and the length stays the same, which sets this case apart from the cut one.
  spoiled[spoiled.size() - 20] ^= 0x55;  // inside the image data: its checksum fails
  WriteBytes(dir / "spoiled.png", spoiled);
  WriteBytes(dir / "empty.png", {});
  WriteBytes(dir / "text.png", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(dir / "huge.pgm", HugePgm(50000));
  WriteBytes(dir / "huge.png", HugePng(50000));
  WriteBytes(dir / "huge.bmp", HugeBmp(50000));
  WriteBytes(dir / "huge.tif", HugeTiff(50000));
  WriteBytes(dir / "huge.jpg", HugeJpeg(dir / "scratch.jpg", 50000));
  WriteBytes(dir / "edge.pgm", HugePgm(8193));  // one pixel over the limit
  fs::remove(dir / "scratch.jpg");
  fs::create_directory(dir.path() / "folder");
  WriteBytes(dir / "short.bin", std::vector<uint8_t>(100, 0));
  // 480 bytes that fail validation once unscrambled: 58 minutiae.
  std::vector<uint8_t> invalid(ZENTROVA_TEMPLATE_SIZE, 0);
  invalid[22] = 58;
  // Scrambles the record in place, so that the count of 58 appears only after the program has
  // unscrambled it.
  Encoder(invalid.data(), ZENTROVA_TEMPLATE_SIZE);
  WriteBytes(dir / "invalid.bin", invalid);
  const std::string sample = kSamples + "finger1_1.pgm";
  // The listing is taken after the last input is made and before the first run. Each run is
  // compared with it, so a file added to the folder later would make all cases fail.
  const std::vector<std::string> inputs = FileNames(dir.path());

  // Both subject and message are looked for as parts of the one error line. In the option cases
  // the subject is the option rather than a file.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string subject;  // the file the message names
    std::string message;  // what it says is wrong
  } cases[] = {
      {{"extract", "missing.png", "-o", "out.bin"}, 2, "missing.png", "no such file"},
      {{"extract", "empty.png", "-o", "out.bin"}, 2, "empty.png", "empty file"},
      {{"extract", "text.png", "-o", "out.bin"}, 2, "text.png", "not an image in a known format"},
      {{"extract", "folder", "-o", "out.bin"}, 2, "folder", "is a directory"},
      {{"extract", "cut.png", "-o", "out.bin"}, 2, "cut.png", "truncated or corrupt PNG"},
      {{"extract", "cut.bmp", "-o", "out.bin"}, 2, "cut.bmp", "truncated BMP"},
      {{"extract", "cut.jpg", "-o", "out.bin"}, 2, "cut.jpg", "truncated or corrupt JPEG"},
      {{"extract", "cut.pgm", "-o", "out.bin"}, 2, "cut.pgm", "truncated PNM"},
      {{"extract", "cut.tif", "-o", "out.bin"}, 2, "cut.tif", "TIFF"},
      {{"extract", "spoiled.png", "-o", "out.bin"}, 2, "spoiled.png", "corrupt PNG data"},
      {{"extract", "huge.pgm", "-o", "out.bin"}, 2, "huge.pgm", "claims 50000 x 50000"},
      {{"extract", "huge.png", "-o", "out.bin"}, 2, "huge.png", "claims 50000 x 50000"},
      {{"extract", "huge.bmp", "-o", "out.bin"}, 2, "huge.bmp", "claims 50000 x 50000"},
      {{"extract", "huge.tif", "-o", "out.bin"}, 2, "huge.tif", "claims 50000 x 50000"},
      {{"extract", "huge.jpg", "-o", "out.bin"}, 2, "huge.jpg", "claims 50000 x 50000"},
      {{"extract", "edge.pgm", "-o", "out.bin"}, 2, "edge.pgm", "claims 8193 x 8193"},
      {{"match", "short.bin", sample}, 2, "short.bin", "100 bytes, not a 480-byte template"},
      {{"match", sample, "invalid.bin"}, 2, "invalid.bin", "fails validation"},
      {{"show", "folder"}, 2, "folder", "is a directory"},
      {{"extract", sample, "-o", "nowhere/out.bin"}, 2, "nowhere/out.bin", "folder does not exist"},
      {{"extract", sample, "-o", "folder"}, 2, "folder", "is a directory"},
      {{"extract", sample, "--out-dir", "empty.png/sub"}, 2, "empty.png/sub", "cannot be created"},
      {{"extract", sample, "--stages", "empty.png/sub", "-o", "out.bin"}, 2, "empty.png/sub",
       "cannot be created"},
      {{"extract", sample, "-o", "out.bin", "--dpi", "fast"}, 2, "--dpi", "not 'fast'"},
      {{"extract", sample, "-o", "out.bin", "--bogus"}, 2, "--bogus", "not expected"},
      {{"match", sample, sample, "--level", "five"}, 2, "--level", "five"},
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kPeakLimitKb = 256 * 1024;  // the sanitizer's own shadow memory
#else
  // 64 MiB, in the kilobytes that Linux reports. Even the smallest oversized claim would break it
  // at one byte per pixel: 8193 x 8193 is about 65552 KiB against 65536. Only pages really touched
  // count as resident.
  constexpr long kPeakLimitKb = 64 * 1024;
#endif
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& a : c.arguments) command += " " + a;
    SCOPED_TRACE(command);
    const CliRun run = RunCli(c.arguments, dir.path());
    EXPECT_EQ(run.status, c.status);
    const auto lines = Lines(run.err);
    // This has to be an ASSERT because the checks below index the first line. A failure here ends
    // the whole test, not just this case.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    // Searching backwards from position 0 can only find the prefix at the very start of the line.
    EXPECT_EQ(lines[0].rfind("zentrova-cli: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.subject), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    EXPECT_TRUE(run.out.empty()) << run.out;
    // A claim of 50000 x 50000 pixels would take 2.5 GB if believed.
    EXPECT_LT(run.peak_kb, kPeakLimitKb);
    ExpectOnlyFiles(dir.path(), inputs);
  }
}

TEST(CliBatch, ABadFileIsReportedAndTheRestGoOn) {
  ScratchDir dir("batch");
  // Only the first four of the eight signature bytes of a PNG.
  WriteBytes(dir / "broken.png", {0x89, 'P', 'N', 'G'});
  fs::create_directory(dir.path() / "out");
  const CliRun run = RunCli({"extract", kSamples + "finger1_1.pgm", "broken.png",
                             kSamples + "finger2_1.pgm", "--out-dir", "out", "--json"},
                            dir.path());
  // One unreadable image decides the exit status, although the other two are extracted.
  EXPECT_EQ(run.status, 2);
  const auto err = Lines(run.err);
  ASSERT_EQ(err.size(), 1u) << run.err;
  EXPECT_NE(err[0].find("broken.png"), std::string::npos);
  ExpectOnlyFiles(dir.path() / "out", {"finger1_1.bin", "finger2_1.bin"});
  // One JSON line per image, in any order, then the summary.
  const auto out = Lines(run.out);
  ASSERT_EQ(out.size(), 4u) << run.out;
  // Keyed by file name, which makes the order of the lines irrelevant. Three lines must fill three
  // different keys, so an image reported twice would leave another one missing.
  std::map<std::string, std::string> status;
  for (size_t i = 0; i < 3; ++i) {
    const auto line = nlohmann::json::parse(out[i]);
    status[fs::path(line["image"].get<std::string>()).filename().string()] = line["status"];
  }
  EXPECT_EQ(status, (std::map<std::string, std::string>{{"broken.png", "failed"},
                                                        {"finger1_1.pgm", "extracted"},
                                                        {"finger2_1.pgm", "extracted"}}));
  const auto summary = nlohmann::json::parse(out[3])["summary"];
  EXPECT_EQ(summary["extracted"], 2);
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_EQ(summary["rejected"], 0);
}

// Status 0 means a match and 1 means none, both without an error. The folder given to identify
// holds the probe itself besides the other templates and, during the run, the runner's two hidden
// output files, which are not templates.
TEST(CliComparison, ExitStatusSaysWhetherTheyMatch) {
  ScratchDir dir("match");
  const CliRun extracted = RunCli({"extract", kSamples + "finger1_1.pgm", kSamples + "finger1_2.pgm",
                                   kSamples + "finger2_1.pgm", "--out-dir", "."},
                                  dir.path());
  // The cases below read the three templates written here, so nothing after this makes sense
  // without them.
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    bool match;
  } cases[] = {
      {{"match", "finger1_1.bin", "finger1_2.bin"}, 0, true},
      {{"match", "finger1_1.bin", "finger2_1.bin"}, 1, false},
      // An image is extracted first.
      {{"match", "finger1_1.bin", kSamples + "finger1_3.pgm", "--level", "4"}, 0, true},
      {{"identify", "finger1_1.bin", "."}, 0, true},
      {{"identify", "finger2_1.bin", "finger1_1.bin", "finger1_2.bin"}, 1, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--json");
    const CliRun run = RunCli(arguments, dir.path());
    SCOPED_TRACE(arguments[1] + " " + arguments[2]);
    EXPECT_EQ(run.status, c.status) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    // The two commands report differently: match gives a boolean, while identify gives null when
    // it finds nobody and something else when it does.
    EXPECT_EQ(c.arguments[0] == "match" ? j["match"].get<bool>() : !j["match"].is_null(), c.match);
  }
}

// The original images of the sets, and PNG and BMP copies of them, give the
// same templates through the program as the library gives on the prepared
// 280 x 320 images.
TEST(CliFormats, OriginalsAndTheirCopiesGiveThePreparedImagesTemplates) {
  ZENTROVA_REQUIRE_DATA();
  ScratchDir dir("formats");
  for (const char* set : kDataSets) {
    SCOPED_TRACE(set);
    std::vector<std::string> names, tiffs, pngs, bmps;
    // Ten fingers with eight impressions each give 80 names, "101_1" to "110_8". The path lists
    // and the result vectors below share this order, so one index means the same print in all of
    // them.
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression = 1; impression <= 8; ++impression)
        names.push_back(std::to_string(finger) + "_" + std::to_string(impression));
    fs::create_directories(dir.path() / set / "png");
    fs::create_directories(dir.path() / set / "bmp");
    const std::string base = (dir.path() / set).string() + "/";
    for (const std::string& name : names) {
      tiffs.push_back((DataDir() / set / (name + ".tif")).string());
      pngs.push_back(base + "png/" + name + ".png");
      bmps.push_back(base + "bmp/" + name + ".bmp");
    }
    // The copies, and what the library gives on the prepared images (empty
    // when it rejects one), on all cores.
    std::vector<std::vector<uint8_t>> templates(names.size());
    // Elements of type char, not bool: vector<bool> packs several into one byte, and threads
    // writing neighbouring entries would then race. Each task writes only the entries of its own
    // index.
    std::vector<char> copied(names.size(), 0);
    zentrova_tools::ParallelFor(names.size(), [&](size_t i) {
      const auto image = zentrova_tools::DecodeImageFile(tiffs[i]);
      // The copies are written before the prepared image is loaded, as the early return below
      // would otherwise skip them.
      copied[i] = WriteImage(ImageKind::kPng, pngs[i], image.width, image.height, 1,
                             image.pixels.data()) &&
                  WriteImage(ImageKind::kBmp, bmps[i], image.width, image.height, 1,
                             image.pixels.data());
      auto prepared = LoadPrint(set, names[i]);
      if (!prepared) return;
      std::vector<uint8_t> feature(ZENTROVA_TEMPLATE_SIZE);
      if (ExtractFeatures(prepared->pixels.data(), ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT,
                          feature.data()) == ZENTROVA_OK)
        templates[i] = feature;
    });
    // Checked here because an ASSERT inside the lambda would leave only the lambda and let the
    // test go on without its copies.
    ASSERT_TRUE(std::all_of(copied.begin(), copied.end(), [](char c) { return c; }));
    for (auto* inputs : {&tiffs, &pngs, &bmps}) {
      // "101_1.tif" and "101_1.png" would both be written as "101_1.bin", so each format gets a
      // folder of its own, such as "tif-templates". The test does not create it; the program has
      // to.
      const std::string format = fs::path(inputs->front()).extension().string().substr(1);
      const fs::path out = dir.path() / set / (format + "-templates");
      std::vector<std::string> arguments = {"extract", "--fit", "centre", "--out-dir", out.string()};
      arguments.insert(arguments.end(), inputs->begin(), inputs->end());
      const CliRun run = RunCli(arguments, dir.path());
      // Status 2 for bad input and 128 or more for a crash both fail here.
      EXPECT_LE(run.status, 1) << run.err;  // some prints are rejected, as on the prepared images
      for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::vector<uint8_t>& expected = templates[i];
        const fs::path written = out / (name + ".bin");
        // A print the library rejects must leave no file, and any other must give the same
        // template byte for byte.
        if (expected.empty()) {
          EXPECT_FALSE(fs::exists(written)) << format << " " << name;
          continue;
        }
        ASSERT_TRUE(fs::exists(written)) << format << " " << name;
        EXPECT_EQ(ReadBytes(written.string()), expected) << format << " " << name;
      }
    }
  }
}

// The finger-centred window beats the centred one on the original images:
// fewer failures to extract and more genuine pairs accepted, no impostor.
TEST(CliEvaluate, FingerWindowBeatsCentredWindowOnTheOriginals) {
  ZENTROVA_REQUIRE_DATA();
  ScratchDir dir("evaluate");
  // Runs the whole evaluation once with the given window rule and adds up the counts over all
  // sets. Both rules are read from the same array entries, which keeps their totals comparable.
  auto totals = [&](const char* rule) {
    const CliRun run =
        RunCli({"evaluate", DataDir().string(), "--originals", "--fit", rule, "--json"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    int failed = 0, genuine = 0, impostor = 0;
    const nlohmann::json result = nlohmann::json::parse(run.out);
    for (const auto& set : result["sets"]) {
      failed += set["failed_to_extract"].get<int>();
      genuine += set["genuine_accepted"][2].get<int>();
      impostor += set["impostor_accepted"][0].get<int>();
    }
    // The order matters: the checks below use 0 for failures, 1 for genuine pairs and 2 for
    // impostors.
    return std::array{failed, genuine, impostor};
  };
  const auto centre = totals("centre"), finger = totals("finger");
  // Both comparisons are strict, so a tie between the rules fails too.
  EXPECT_LT(finger[0], centre[0]);
  EXPECT_GT(finger[1], centre[1]);
  EXPECT_EQ(finger[2], 0);
}

}  // namespace
}  // namespace zentrova_test
