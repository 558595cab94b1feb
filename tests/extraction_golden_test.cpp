// Pins the exact templates the whole extraction makes of the bundled sample
// prints and of a few real prints. Results are defined bit for bit, so any
// change here is either a deliberate correction (update the values, say why
// in the commit) or a fault, typically in an optimisation. The sample
// templates are kept byte for byte in tests/sample_template_fixtures.h and a
// failure lists the fields that changed; the real prints stay outside the tree, and so do
// their templates: only a hash of each is pinned.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "digest.h"
#include "extract/extract_features.h"
#include "sample_template_fixtures.h"
#include "template/feature_template.h"
#include "template_difference.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using Template = std::array<uint8_t, zentrova::kTemplateSize>;

using zentrova_test::Hex;

uint64_t Fnv1a(const Template& t) {
  return zentrova_test::Digest::Of(t);
}

// The template as the library returns it, and with the scrambling undone.
struct Extracted {
  int result;
  Template returned{};
  Template clear() const {
    Template t = returned;
    // Scrambled templates are the only ones with minutiae; the scrambler is
    // its own inverse.
    if (result == ZENTROVA_OK) Encoder(t.data(), int32_t(t.size()));
    return t;
  }
};

Extracted Extract(const zentrova_io::GrayImage& image) {
  std::vector<uint8_t> pixels = image.pixels;
  Extracted e{};
  e.result = zentrova::ExtractFeatures(pixels.data(), e.returned.data());
  return e;
}

// The stored template of a sample print (tests/sample_template_fixtures.h,
// the one copy the tests keep), which the extraction returned with result 1.
std::optional<Extracted> StoredSample(const std::string& name) {
  for (const zentrova_test::SampleTemplate& sample : zentrova_test::kSampleTemplates) {
    if (name != sample.name) continue;
    Extracted e{};
    e.result = ZENTROVA_OK;
    e.returned = sample.scrambled;
    return e;
  }
  return std::nullopt;
}

TEST(ExtractionGolden, SamplePrints) {
  const struct {
    const char* name;
    uint64_t hash;  // of the golden bytes, as first pinned
  } pins[] = {
      {"finger1_1", 0xa2a5c109230c3ef5ull},
      {"finger2_2", 0x8edf188f9e4a7d74ull},
      {"finger3_3", 0x3d2b73306eaa8ecfull},
  };
  for (const auto& pin : pins) {
    SCOPED_TRACE(pin.name);
    const std::string source = ZENTROVA_SOURCE_DIR;
    const auto image = zentrova_io::ReadPgm(source + "/samples/" + pin.name + ".pgm");
    const auto golden = StoredSample(pin.name);
    ASSERT_TRUE(image);
    ASSERT_TRUE(golden);
    // The stored template itself is the one first pinned.
    ASSERT_EQ(Hex(Fnv1a(golden->returned)), Hex(pin.hash));

    const Extracted actual = Extract(*image);
    EXPECT_EQ(actual.result, golden->result);
    EXPECT_TRUE(actual.returned == golden->returned)
        << "fields that changed (golden -> now):\n"
        << zentrova_test::TemplateDifferences(golden->clear().data(), actual.clear().data());
  }
}

TEST(ExtractionGolden, RealPrints) {
  ZENTROVA_REQUIRE_DATA();
  const struct {
    const char* set;
    const char* name;
    uint64_t hash;  // of the 480 returned bytes
  } pins[] = {
      {"FVC2002_DB1_B", "101_1", 0x90f5c793d5e6b6cbull},
      {"FVC2002_DB3_B", "105_3", 0x058b0e12506c713aull},
      {"FVC2002_DB4_B", "110_8", 0x0bc4fda65e83c2bfull},
  };
  for (const auto& pin : pins) {
    SCOPED_TRACE(std::string(pin.set) + "/" + pin.name);
    const auto image = zentrova_test::LoadPrint(pin.set, pin.name);
    ASSERT_TRUE(image);
    const Extracted actual = Extract(*image);
    EXPECT_EQ(actual.result, ZENTROVA_OK);
    EXPECT_EQ(Hex(Fnv1a(actual.returned)), Hex(pin.hash))
        << "the template now:\n"
        << zentrova_test::TemplateFields(actual.clear().data());
  }
}

// The difference report names each changed field with both values.
TEST(ExtractionGolden, DifferenceReportNamesChangedFields) {
  Template a{}, b{};
  zentrova::WriteInt16(a.data(), zentrova::kMinutiaCountOffset, 2);
  b = a;
  zentrova::WriteInt16(b.data(), zentrova::kRidgeSpacingOffset, 9);
  zentrova::FeatureTemplate value;
  zentrova::DecodeTemplate(b.data(), value);
  value.minutiae[1] = {10, 20, 0, 0x45, 300};
  zentrova::EncodeTemplate(value, b.data());
  EXPECT_EQ(zentrova_test::TemplateDifferences(a.data(), b.data()),
            "ridge spacing: 0 -> 9\n"
            "minutia 1 x: 0 -> 10\n"
            "minutia 1 y: 0 -> 20\n"
            "minutia 1 kind: 0 -> 1\n"
            "minutia 1 anisotropy: 0 -> 5\n"
            "minutia 1 direction: 0 -> 300\n");
  EXPECT_EQ(zentrova_test::TemplateDifferences(a.data(), a.data()), "");
}

}  // namespace
