// The front end as the driver runs it: bad captures, the contrast check and
// the stages' pictures, and real prints.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/common/stage_images.h"
#include "extract/extract_types.h"
#include "extract/frontend/singular_point_direction.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using Image = std::vector<uint8_t>;
using Template = std::array<uint8_t, kTemplateSize>;

struct Extraction {
  int result;
  Image image;  // the caller's buffer afterwards
  Template feature;
  zentrova_tools::StageRecorder pictures;

  // The picture the driver published under `stage`, or null.
  const Image* Picture(const char* stage) const {
    const zentrova_tools::StageImage* found = pictures.Find(stage);
    return found ? &found->pixels : nullptr;
  }
};

Extraction Extract(const Image& input) {
  Extraction e{0, input, {}, {}};
  e.feature.fill(0xAB);
  e.result = e.pictures.Extract(e.image.data(), e.feature.data());
  return e;
}

Image Uniform(uint8_t value) {
  return Image(kImageWidth * kImageHeight, value);
}

bool AllZero(const Template& t) {
  for (uint8_t b : t)
    if (b != 0) return false;
  return true;
}

// Flat captures are rejected by the quality gate: result 0, a zero template
// and the caller's image untouched.
TEST(ExtractFrontEnd, FlatCapturesAreRejected) {
  Image line = Uniform(0);
  std::fill_n(line.begin() + 160 * kImageWidth, kImageWidth, 255);
  for (const Image& input : {Uniform(0), Uniform(255), Uniform(128), line}) {
    const Extraction e = Extract(input);
    EXPECT_EQ(e.result, ZENTROVA_REJECTED);
    EXPECT_TRUE(AllZero(e.feature));
    EXPECT_EQ(e.image, input);
    EXPECT_EQ(e.Picture("normalized"), nullptr);
  }
}

// Random noise passes the gate and runs through every stage present.
TEST(ExtractFrontEnd, NoiseRunsThroughWithoutFault) {
  Image noise = Uniform(0);
  uint32_t state = 99;
  for (uint8_t& p : noise) {
    state = state * 1664525u + 1013904223u;
    p = uint8_t(state >> 24);
  }
  const Extraction e = Extract(noise);
  EXPECT_TRUE(e.result == ZENTROVA_REJECTED || e.result == ZENTROVA_OK) << e.result;
  for (const char* stage :
       {"normalized", "block-direction", "orientation", "coherence", "segmented"})
    EXPECT_NE(e.Picture(stage), nullptr) << stage;
  ASSERT_NE(e.Picture("segmented"), nullptr);
  for (uint8_t code : *e.Picture("segmented")) {
    const int c = code & kCodeMask;
    ASSERT_TRUE(c < 120 || c == kNoDirection);
  }
}

// Captures whose centre medians span 0..h: the contrast spread is 65 (h 80),
// 66 (h 81), 169 (h 207) or 170 (h 208); only 65 and 170 are smoothed first.
TEST(ExtractFrontEnd, ContrastSpreadOutsideRangeIsSmoothed) {
  struct Case {
    int high;
    bool smoothed;
  } cases[] = {{80, true}, {81, false}, {207, false}, {208, true}};
  for (const Case& c : cases) {
    Image input = Uniform(0);
    for (int y = 0; y < kImageHeight; ++y)
      for (int x = kImageWidth / 2; x < kImageWidth; ++x)
        input[y * kImageWidth + x] = uint8_t(c.high);
    const Extraction e = Extract(input);
    ASSERT_NE(e.Picture("contrast-checked"), nullptr) << c.high;
    EXPECT_EQ(*e.Picture("contrast-checked") != input, c.smoothed) << c.high;
  }
}

std::string Name(int finger, int impression) {
  return std::to_string(finger) + "_" + std::to_string(impression);
}

// The quality gate accepts most real prints. It rejects those where a
// smooth background covers more than about a third of the frame (many of the
// synthetic set).
TEST(ExtractFrontEnd, QualityGateAcceptsMostRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  int accepted_overall = 0, total_overall = 0;
  for (const char* set : zentrova_test::kDataSets) {
    int accepted = 0, total = 0;
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression = 1; impression <= 8; ++impression) {
        auto print = zentrova_test::LoadPrint(set, Name(finger, impression));
        ASSERT_TRUE(print) << set << " " << Name(finger, impression);
        ++total;
        accepted += Extract(print->pixels).Picture("normalized") != nullptr;
      }
    EXPECT_GE(accepted * 10, total * 7) << set << ": " << accepted << " of " << total;
    accepted_overall += accepted;
    total_overall += total;
  }
  EXPECT_GE(accepted_overall * 5, total_overall * 4) << accepted_overall << " of " << total_overall;
}

// On a clean print, neighbouring foreground pixels mostly carry nearly the
// same direction code.
TEST(ExtractFrontEnd, OrientationFieldOfACleanPrintIsSmooth) {
  ZENTROVA_REQUIRE_DATA();
  auto print = zentrova_test::LoadPrint("FVC2002_DB1_B", "101_1");
  ASSERT_TRUE(print);
  const Extraction e = Extract(print->pixels);
  ASSERT_NE(e.Picture("segmented"), nullptr);
  const Image& field = *e.Picture("segmented");
  int pairs = 0, close = 0, foreground = 0;
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x + 1 < kImageWidth; ++x) {
      const uint8_t a = field[y * kImageWidth + x];
      const uint8_t b = field[y * kImageWidth + x + 1];
      foreground += (a & kBackgroundBit) == 0;
      if ((a | b) & kBackgroundBit || (a & kCodeMask) == kNoDirection ||
          (b & kCodeMask) == kNoDirection)
        continue;
      ++pairs;
      close += std::abs(CodeDifference(a & kCodeMask, b & kCodeMask)) <= 3;
    }
  EXPECT_GT(foreground, kImageWidth * kImageHeight / 4);
  EXPECT_GE(close * 100, pairs * 95) << close << " of " << pairs;
}

}  // namespace
}  // namespace zentrova
