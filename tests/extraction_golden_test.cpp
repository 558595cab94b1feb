// Pins the exact templates the whole extraction makes of the bundled sample
// prints and of a few real prints. Results are defined bit for bit, so any
// change here is either a deliberate correction (update the values, say why
// in the commit) or a fault, typically in an optimisation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "template/feature_template.h"
#include "test_support.h"

namespace {

uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

struct Pinned {
  const char* path;  // below the source folder, or below the data folder for "data:"
  int result;
  uint64_t hash;  // of the 480 template bytes as returned
};

std::string Describe(int result, uint64_t hash) {
  char text[64];
  std::snprintf(text, sizeof text, "%d, 0x%016llxull", result,
                static_cast<unsigned long long>(hash));
  return text;
}

void CheckPinned(const Pinned& pin, const zentrova_io::GrayImage& image) {
  std::vector<uint8_t> pixels = image.pixels;
  uint8_t feature[zentrova::kTemplateSize];
  const int result = zentrova::ExtractFeatures(pixels.data(), feature);
  EXPECT_EQ(Describe(result, Fnv1a(feature, sizeof feature)), Describe(pin.result, pin.hash))
      << pin.path;
}

TEST(ExtractionGolden, SamplePrints) {
  const Pinned pins[] = {
      {"samples/finger1_1.pgm", 1, 0xa2a5c109230c3ef5ull},
      {"samples/finger2_2.pgm", 1, 0x8edf188f9e4a7d74ull},
      {"samples/finger3_3.pgm", 1, 0x3d2b73306eaa8ecfull},
  };
  for (const Pinned& pin : pins) {
    auto image = zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/" + pin.path);
    ASSERT_TRUE(image) << pin.path;
    CheckPinned(pin, *image);
  }
}

TEST(ExtractionGolden, RealPrints) {
  ZENTROVA_REQUIRE_DATA();
  const Pinned pins[] = {
      {"FVC2002_DB1_B/101_1", 1, 0x90f5c793d5e6b6cbull},
      {"FVC2002_DB3_B/105_3", 1, 0x058b0e12506c713aull},
      {"FVC2002_DB4_B/110_8", 1, 0x0bc4fda65e83c2bfull},
  };
  for (const Pinned& pin : pins) {
    const std::string path = pin.path;
    auto image =
        zentrova_test::LoadPrint(path.substr(0, path.find('/')), path.substr(path.find('/') + 1));
    ASSERT_TRUE(image) << pin.path;
    CheckPinned(pin, *image);
  }
}

}  // namespace
