// Capture through Zentrova.dll and the scanner library it loads by name,
// here the stand-in IZZIX.dll beside the test program: what the device
// library is asked on every path, and what reaches the caller.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/get_finger.h"
#include "device/izzix_scanner_win32.h"
#include "device/virtual_scanner.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova::kImageHeight;
using zentrova::kImageWidth;
using zentrova::kRawFrameSize;

constexpr size_t kImageSize = size_t(kImageWidth) * kImageHeight;
using Bytes = std::vector<uint8_t>;

// Zentrova.dll's capture and extraction, found as an application finds them.
struct ZentrovaDll {
  using GetFingerFunction = int32_t(__stdcall*)(int32_t, uint8_t*, uint8_t*);
  using ExtractFunction = int32_t(__stdcall*)(uint8_t*, int32_t, int32_t, uint8_t*);

  HMODULE module = LoadLibraryW(L"Zentrova.dll");
  GetFingerFunction get_finger = Find<GetFingerFunction>("GetFinger");
  ExtractFunction extract = Find<ExtractFunction>("ExtractFeatures");

  template <class Function>
  Function Find(const char* name) const {
    return module == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  ~ZentrovaDll() {
    if (module != nullptr) FreeLibrary(module);
  }
};

// The stand-in's record of the calls made since the last look; empty while
// the stand-in is not loaded.
std::string StandinCalls() {
  const HMODULE standin = GetModuleHandleW(L"IZZIX.dll");
  if (standin == nullptr) return "";
  using CallsFunction = int32_t(__cdecl*)(char*, int32_t);
  const auto calls = reinterpret_cast<CallsFunction>(
      reinterpret_cast<void*>(GetProcAddress(standin, "IzzixStandinCalls")));
  if (calls == nullptr) return "not the stand-in";
  char text[1024];
  calls(text, sizeof text);
  return text;
}

// Steers the stand-in for one test: the frame it serves (as a raw frame
// file in the virtual scanner's layout) and how its operations answer.
class Standin : public testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    frame_path_ =
        std::string(folder) + "izzix-standin-" + std::to_string(GetCurrentProcessId()) + ".raw";
    SetEnvironmentVariableA("IZZIX_STANDIN_FRAME", frame_path_.c_str());
    SetEnvironmentVariableA("IZZIX_STANDIN_OPEN", nullptr);
    SetEnvironmentVariableA("IZZIX_STANDIN_CAPTURE", nullptr);
    ASSERT_NE(dll_.get_finger, nullptr) << "Zentrova.dll or its GetFinger not found";
    ASSERT_NE(dll_.extract, nullptr);
    StandinCalls();
  }
  void TearDown() override {
    DeleteFileA(frame_path_.c_str());
    SetEnvironmentVariableA("IZZIX_STANDIN_FRAME", nullptr);
  }

  // The scanner will deliver image (280 x 320 bytes).
  void Serve(const Bytes& image) {
    zentrova::VirtualScanner scanner(image.data());
    Bytes raw(kRawFrameSize);
    const int32_t handle = scanner.Open(0);
    ASSERT_EQ(scanner.Capture(handle, zentrova::kCaptureSetting, raw.data()), 1);
    FILE* file = std::fopen(frame_path_.c_str(), "wb");
    ASSERT_NE(file, nullptr) << frame_path_;
    ASSERT_EQ(std::fwrite(raw.data(), 1, raw.size(), file), raw.size());
    std::fclose(file);
  }

  static Bytes SamplePrint() {
    const auto print =
        zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
    return print && print->pixels.size() == kImageSize ? print->pixels : Bytes();
  }

  ZentrovaDll dll_;
  std::string frame_path_;
};

TEST_F(Standin, CaptureGivesTheTemplateAndImageOfExtractingTheFrame) {
  const Bytes print = SamplePrint();
  ASSERT_FALSE(print.empty());
  Serve(print);
  Bytes direct_image = print, direct(ZENTROVA_TEMPLATE_SIZE);
  ASSERT_EQ(dll_.extract(direct_image.data(), kImageWidth, kImageHeight, direct.data()),
            ZENTROVA_OK);
  StandinCalls();

  Bytes image(kImageSize, 0), feature(ZENTROVA_TEMPLATE_SIZE, 0xCD);
  EXPECT_EQ(dll_.get_finger(3, image.data(), feature.data()), ZENTROVA_OK);
  EXPECT_EQ(feature, direct);
  EXPECT_EQ(image, print);
  EXPECT_EQ(StandinCalls(),
            "DFP_Open(3)\nDFP_Capture(1003, 50)\nDFP_CorrectImage\nDFP_Close(1003)\n");
}

TEST_F(Standin, BlankFrameIsRejectedWithTheCorrectedImageKept) {
  Serve(Bytes(kImageSize, 255));
  Bytes image(kImageSize, 0), feature(ZENTROVA_TEMPLATE_SIZE, 0xCD);
  EXPECT_EQ(dll_.get_finger(0, image.data(), feature.data()), ZENTROVA_REJECTED);
  EXPECT_EQ(image, Bytes(kImageSize, 255));
  EXPECT_EQ(feature, Bytes(ZENTROVA_TEMPLATE_SIZE, 0));
  EXPECT_EQ(StandinCalls(),
            "DFP_Open(0)\nDFP_Capture(1000, 50)\nDFP_CorrectImage\nDFP_Close(1000)\n");
}

TEST_F(Standin, FailedOpenOrCaptureReturnsMinusTwoAndClosesWhatOpened) {
  const struct Case {
    const char* open;
    const char* capture;
    const char* calls;
  } cases[] = {
      // A failed open captures and closes nothing.
      {"fail", nullptr, "DFP_Open(5)\n"},
      {nullptr, "0", "DFP_Open(5)\nDFP_Capture(1005, 50)\nDFP_Close(1005)\n"},
      {nullptr, "2", "DFP_Open(5)\nDFP_Capture(1005, 50)\nDFP_Close(1005)\n"},
  };
  Serve(SamplePrint());
  for (const Case& c : cases) {
    SetEnvironmentVariableA("IZZIX_STANDIN_OPEN", c.open);
    SetEnvironmentVariableA("IZZIX_STANDIN_CAPTURE", c.capture);
    Bytes image(kImageSize, 0xAB), feature(ZENTROVA_TEMPLATE_SIZE, 0xCD);
    EXPECT_EQ(dll_.get_finger(5, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR) << c.calls;
    EXPECT_EQ(StandinCalls(), c.calls);
    EXPECT_EQ(image, Bytes(kImageSize, 0xAB)) << c.calls;
    EXPECT_EQ(feature, Bytes(ZENTROVA_TEMPLATE_SIZE, 0xCD)) << c.calls;
  }
}

// Two captures at once, the first to need the scanner library in this
// process: the library is loaded safely and both captures complete.
TEST_F(Standin, ConcurrentCapturesLoadTheLibrarySafely) {
  const Bytes print = SamplePrint();
  ASSERT_FALSE(print.empty());
  if (GetModuleHandleW(L"IZZIX.dll") != nullptr)
    GTEST_SKIP() << "the scanner library is already loaded in this process; run this test alone";
  Serve(print);
  Bytes direct_image = print, direct(ZENTROVA_TEMPLATE_SIZE);
  ASSERT_EQ(dll_.extract(direct_image.data(), kImageWidth, kImageHeight, direct.data()),
            ZENTROVA_OK);

  struct Capture {
    Bytes image = Bytes(kImageSize, 0), feature = Bytes(ZENTROVA_TEMPLATE_SIZE, 0);
    int32_t result = 99;
  } captures[2];
  {
    std::vector<std::jthread> threads;
    for (Capture& c : captures)
      threads.emplace_back(
          [&] { c.result = dll_.get_finger(1, c.image.data(), c.feature.data()); });
  }
  for (const Capture& c : captures) {
    EXPECT_EQ(c.result, ZENTROVA_OK);
    EXPECT_EQ(c.feature, direct);
    EXPECT_EQ(c.image, print);
  }
}

// Without the library, or with a library that lacks the operations, no
// scanner opens: -2, buffers untouched, as for a device that cannot be opened.
TEST(IzzixScanner, MissingLibraryOrOperationOpensNoScanner) {
  for (const wchar_t* library : {L"no-such-scanner-library.dll", L"kernel32.dll"}) {
    zentrova::IzzixScanner scanner(library);
    Bytes image(kImageSize, 0xAB), feature(ZENTROVA_TEMPLATE_SIZE, 0xCD);
    EXPECT_EQ(zentrova::GetFinger(scanner, 0, image.data(), feature.data()), ZENTROVA_DEVICE_ERROR);
    EXPECT_EQ(image, Bytes(kImageSize, 0xAB));
    EXPECT_EQ(feature, Bytes(ZENTROVA_TEMPLATE_SIZE, 0xCD));
  }
}

}  // namespace
