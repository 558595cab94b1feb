// zentrova-cli capture from a scanner: through libfprint's virtual image
// device fed with an image, and without any scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "device/libfprint_scanner_linux.h"
#include "device_test_support.h"

namespace {

using zentrova_test::RunCli;
using zentrova_test::ScratchDir;

const std::string kSample = std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm";

// Feeding the sample through the virtual device must lead to the same template, byte for byte, as
// extracting it straight from the file.
TEST(CliCapture, FedVirtualDeviceGivesTheTemplateThatExtractGives) {
  ZENTROVA_REQUIRE_DEVICE(zentrova::LibfprintScanner::Available(),
                          "libfprint-2.so.2 cannot be loaded (Debian package libfprint-2-2)");
  ScratchDir dir("cli-capture");
  const auto extracted = RunCli({"extract", kSample, "-o", "extracted.bin"}, dir.path());
  ASSERT_EQ(extracted.status, 0) << extracted.err;

  const auto captured =
      RunCli({"capture", "--feed", kSample, "captured.bin", "--image", "captured.png"}, dir.path());
  ASSERT_EQ(captured.status, 0) << captured.err;
  EXPECT_EQ(zentrova_test::ReadAll(dir / "captured.bin"),
            zentrova_test::ReadAll(dir / "extracted.bin"));
  // A PNG file starts with a byte that is not text, followed by these three letters.
  EXPECT_EQ(zentrova_test::ReadAll(dir / "captured.png").substr(1, 3), "PNG");
}

// Needs no device check: one case asks for a port where the capture has to fail, the other is
// refused for naming both an image and a feed. The exit status tells them apart, 3 for the failed
// capture and 2 for the contradictory arguments.
TEST(CliCapture, NoScannerEndsWithOneLineAndNoOutput) {
  ScratchDir dir("cli-capture-none");
  const struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"capture", "--port", "7", "out.bin", "--image", "out.png"}, 3, "capture failed"},
      {{"capture", kSample, "--feed", kSample, "out.bin"}, 2, "not both"},
  };
  for (const Case& c : cases) {
    const auto run = RunCli(c.arguments, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // One newline means one line of message, without usage text or a second error after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Neither output may be left behind, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
  }
}

}  // namespace

namespace {

// show --window needs an X server; without one it says so and ends.
TEST(CliShowWindow, WithoutAnXServerEndsWithOneLine) {
  ScratchDir dir("cli-show-window");
  // Points the program at a display number where no server is expected, even when the tests
  // themselves run under one. The setting lasts for the rest of this process.
  setenv("DISPLAY", ":9999", 1);
  const auto run = RunCli({"show", kSample, "--window"}, dir.path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("cannot open the X display :9999"), std::string::npos) << run.err;
}

}  // namespace
