/*
 * Pins the byte format of stored templates through hand-written buffers, the builder and the
 * sample templates. Tests write fields at fixed offsets into a zeroed array, then run the
 * validator, the codec or the field reader over it. ValidateTemplate and DecodeTemplate are given
 * clear bytes, whereas GetTemplateFields is given scrambled ones, so its tests must call Encoder
 * after the last field is written. The same Encoder call both scrambles and unscrambles.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "sample_template_fixtures.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "template_builder.h"
#include "zentrova/template_fields.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using Template = std::array<uint8_t, kTemplateSize>;

TEST(ValidateTemplate, ZeroTemplateIsValid) {
  Template t{};
  EXPECT_EQ(ValidateTemplate(t.data()), 1);
}

// Each case changes one field of an otherwise valid zero template, so a refusal can only come from
// that field. The two counts are bounded only from above (-1 singular points and -5 minutiae
// pass), while ridge density must lie in 0 to 255 and pattern class in 0 to 4.
TEST(ValidateTemplate, HeaderRanges) {
  struct Case {
    int offset;
    int value;
    int valid;
  } cases[] = {
      {kSingularCountOffset, 2, 1},  {kSingularCountOffset, 3, 0},  {kSingularCountOffset, -1, 1},
      {kRidgeDensityOffset, 255, 1}, {kRidgeDensityOffset, 256, 0}, {kRidgeDensityOffset, -1, 0},
      {kPatternClassOffset, 4, 1},   {kPatternClassOffset, 5, 0},   {kPatternClassOffset, -1, 0},
      {kMinutiaCountOffset, -5, 1},  {kMinutiaCountOffset, 58, 0},
  };
  for (const Case& c : cases) {
    Template t{};
    WriteInt16(t.data(), c.offset, c.value);
    EXPECT_EQ(ValidateTemplate(t.data()), c.valid) << "offset " << c.offset << " value " << c.value;
  }
}

// Directions run from 0 to 359, and the top bit of the kind byte must be clear: 0x7F passes, 0x80
// and 0xC0 do not.
TEST(ValidateTemplate, MinutiaChecks) {
  struct Case {
    int direction;
    uint8_t kind_byte;
    int valid;
  } cases[] = {{359, 0x00, 1}, {360, 0x00, 0}, {-1, 0x00, 0},
               {0, 0x7F, 1},   {0, 0x80, 0},   {0, 0xC0, 0}};
  for (const Case& c : cases) {
    Template t{};
    // With the count at its maximum, the bad value goes into the very last slot, so a check that
    // stopped one entry early would fail here.
    WriteInt16(t.data(), kMinutiaCountOffset, kMaxMinutiae);
    uint8_t* m = t.data() + MinutiaOffset(kMaxMinutiae - 1);
    WriteInt16(m, kMinutiaDirection, c.direction);
    m[kMinutiaKindByte] = c.kind_byte;
    EXPECT_EQ(ValidateTemplate(t.data()), c.valid) << c.direction << " " << int(c.kind_byte);
  }
}

TEST(ValidateTemplate, EntriesPastTheCountAreIgnored) {
  Template t{};
  WriteInt16(t.data(), kMinutiaCountOffset, 1);
  // The count is 1, so index 1 is the first unused slot. Either of these two values would be
  // refused in a counted entry.
  WriteInt16(t.data() + MinutiaOffset(1), kMinutiaDirection, 999);
  t[MinutiaOffset(1) + kMinutiaKindByte] = 0xFF;
  EXPECT_EQ(ValidateTemplate(t.data()), 1);
}

TEST(TemplateFields, LittleEndianInt16) {
  Template t{};
  // -2 is 0xFFFE, so the low byte 0xFE comes first; reading it back also proves the sign is
  // restored rather than giving 65534.
  WriteInt16(t.data(), 10, -2);
  EXPECT_EQ(t[10], 0xFE);
  EXPECT_EQ(t[11], 0xFF);
  EXPECT_EQ(ReadInt16(t.data(), 10), -2);
  WriteInt16(t.data(), 10, 0x1234);
  EXPECT_EQ(t[10], 0x34);
  EXPECT_EQ(ReadInt16(t.data(), 10), 0x1234);
}

// The keystream is part of the stored-template format: these bytes must never
// change, or stored templates become unreadable.
TEST(Encoder, KeystreamIsTheFormatsFixedVector) {
  Template t{};
  // Scrambling is an XOR, so an all-zero template turns into the keystream itself.
  Encoder(t.data(), kTemplateSize);
  const uint8_t expected[16] = {0x9E, 0x9E, 0x98, 0x9E, 0x9A, 0xE9, 0xE9, 0xB5,
                                0xB5, 0xE9, 0xE9, 0xB7, 0xB7, 0xBE, 0x8C, 0xBE};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], expected[i]) << "byte " << i;
  for (int i = 0; i < 85; ++i) EXPECT_NE(t[i], 0) << "header byte " << i << " left in the clear";
  // A zero keystream byte leaves the template byte under it unchanged, so at most two such bytes
  // may stand in a row.
  int longest_zero_run = 0;
  for (int i = 0, run = 0; i < kTemplateSize; ++i) {
    run = t[i] == 0 ? run + 1 : 0;
    longest_zero_run = std::max(longest_zero_run, run);
  }
  EXPECT_LE(longest_zero_run, 2);
}

TEST(Encoder, IsAnInvolutionIndependentOfContent) {
  Template t;
  // 37 is odd, so any 256 consecutive positions take every byte value once; for example i = 7
  // gives 270, stored as 14.
  for (int i = 0; i < kTemplateSize; ++i) t[i] = static_cast<uint8_t>(i * 37 + 11);
  const Template original = t;
  Template stream{};
  Encoder(stream.data(), kTemplateSize);
  Encoder(t.data(), kTemplateSize);
  for (int i = 0; i < kTemplateSize; ++i) EXPECT_EQ(t[i], original[i] ^ stream[i]);
  Encoder(t.data(), kTemplateSize);
  EXPECT_EQ(t, original);
}

TEST(Encoder, NonPositiveLengthOrNullChangesNothing) {
  Template t{};
  Encoder(t.data(), 0);
  Encoder(t.data(), -5);
  EXPECT_EQ(t, Template{});
  EXPECT_EQ(Encoder(nullptr, 480), 0);
}

// The one encoder writes back every byte the decoder read, for every sample
// template, and the scrambler is the exported one.
TEST(TemplateCodec, DecodeThenEncodeGivesTheSameBytes) {
  for (const zentrova_test::SampleTemplate& sample : zentrova_test::kSampleTemplates) {
    Template clear;
    ApplyKeystream(sample.scrambled.data(), clear.data(), kTemplateSize);
    // ApplyKeystream writes from one buffer to another and Encoder works in place; both must give
    // the same clear bytes.
    Template by_encoder = sample.scrambled;
    Encoder(by_encoder.data(), kTemplateSize);
    EXPECT_EQ(clear, by_encoder) << sample.name;
    FeatureTemplate value;
    DecodeTemplate(clear.data(), value);
    // Starts zeroed, so a nonzero sample byte that EncodeTemplate failed to write shows up as a
    // difference.
    Template again{};
    EncodeTemplate(value, again.data());
    EXPECT_EQ(again, clear) << sample.name;
  }
}

TEST(TemplateCodec, CountsOutOfRangeAreClampedAndEntriesPastThemKept) {
  struct Case {
    int stored_points, stored_minutiae, points, minutiae;
  } cases[] = {{-3, -1, 0, 0}, {2, 57, 2, 57}, {3, 58, 2, 57}, {32767, 1000, 2, 57}};
  // Negative counts become 0 and large ones stop at 2 and 57, so loops over the decoded entries
  // stay within those limits whatever the stored bytes say.
  for (const Case& c : cases) {
    Template t{};
    WriteInt16(t.data(), kSingularCountOffset, c.stored_points);
    WriteInt16(t.data(), kMinutiaCountOffset, c.stored_minutiae);
    FeatureTemplate value;
    DecodeTemplate(t.data(), value);
    EXPECT_EQ(value.singular_count, c.points) << c.stored_points;
    EXPECT_EQ(value.minutia_count, c.minutiae) << c.stored_minutiae;
  }
  // The merge writes into the caller's buffer: what lies past the counts stays.
  Template held;
  // A filler that is neither zero nor a value the encoder is given here, so any overwritten byte
  // is noticed. The template holds one minutia and no singular point, which makes minutia slot 1
  // and singular slot 0 the first ones past their counts.
  held.fill(0xA5);
  EncodeTemplate(zentrova_test::TemplateBuilder().Minutia({10, 20, 30, 4, 0x45}).Value(),
                 held.data(), PastTheCounts::kKept);
  EXPECT_EQ(ReadInt16(held.data(), kMinutiaCountOffset), 1);
  EXPECT_EQ(held[kReservedOffset], 0xA5);
  EXPECT_EQ(held[MinutiaOffset(1)], 0xA5);
  EXPECT_EQ(held[SingularPointOffset(0)], 0xA5);
}

TEST(GetTemplateFields, ReadsWhatTheBuilderWrote) {
  Template t = zentrova_test::TemplateBuilder()
                   .PatternClass(3)
                   .RidgeDensity(141)
                   .RidgeSpacing(9)
                   .Singular({100, 120, 270})
                   .Singular({60, 200, -1})
                   .Minutia({10, 20, 359, 7, 0x40 | 33})
                   .Minutia({30, 40, 0, 250, 5})
                   .Bytes();
  Encoder(t.data(), kTemplateSize);
  // Kept to show that the reader leaves the caller's scrambled buffer as it was.
  const Template before = t;
  ZentrovaTemplateFields f;
  ASSERT_EQ(GetTemplateFields(t.data(), &f), ZENTROVA_OK);
  EXPECT_EQ(t, before);
  EXPECT_EQ(f.pattern_class, 3);
  EXPECT_EQ(f.ridge_density, 141);
  EXPECT_EQ(f.ridge_spacing, 9);
  ASSERT_EQ(f.singular_count, 2);
  EXPECT_EQ(f.singular_points[0].direction, 270);
  EXPECT_EQ(f.singular_points[1].x, 60);
  // A singular point may carry direction -1 and the template still reads as ZENTROVA_OK, unlike a
  // minutia, where -1 is refused.
  EXPECT_EQ(f.singular_points[1].direction, -1);
  ASSERT_EQ(f.minutia_count, 2);
  EXPECT_EQ(f.minutiae[0].x, 10);
  EXPECT_EQ(f.minutiae[0].direction, 359);
  // The kind byte packs two values: 0x40 | 33 is 0x61, whose bit 6 gives kind 1 and whose lower
  // bits give anisotropy 33.
  EXPECT_EQ(f.minutiae[0].kind, 1);
  EXPECT_EQ(f.minutiae[0].anisotropy, 33);
  EXPECT_EQ(f.minutiae[0].deviation, 7);
  EXPECT_EQ(f.minutiae[1].kind, 0);
  EXPECT_EQ(f.minutiae[1].deviation, 250);
  EXPECT_EQ(f.minutiae[2].x, 0) << "entries past the count are zero";
}

TEST(GetTemplateFields, InvalidTemplateIsReadButRefused) {
  Template t{};
  WriteInt16(t.data(), kMinutiaCountOffset, 60);
  WriteInt16(t.data(), kPatternClassOffset, 7);
  Encoder(t.data(), kTemplateSize);
  ZentrovaTemplateFields f;
  // A value the reader would never produce, so the 57 below proves the fields are filled in even
  // when the result is ZENTROVA_INVALID.
  f.minutia_count = -9;
  EXPECT_EQ(GetTemplateFields(t.data(), &f), ZENTROVA_INVALID);
  // The count 60 is clamped to 57, but the out-of-range class 7 is passed on unchanged, so callers
  // must look at the result before relying on the fields.
  EXPECT_EQ(f.minutia_count, 57);
  EXPECT_EQ(f.pattern_class, 7);
  EXPECT_EQ(GetTemplateFields(nullptr, &f), ZENTROVA_INVALID);
  EXPECT_EQ(GetTemplateFields(t.data(), nullptr), ZENTROVA_INVALID);
}

TEST(GetLevelThreshold, FiveLevelsAndTheDefault) {
  const int expected[] = {30, 45, 60, 80, 100};
  for (int level = 0; level < 5; ++level) EXPECT_EQ(GetLevelThreshold(level), expected[level]);
  // Levels outside 0 to 4 get 60, the same threshold as level 2.
  for (int level : {-1, 5, 1000}) EXPECT_EQ(GetLevelThreshold(level), 60) << level;
}

}  // namespace
}  // namespace zentrova
