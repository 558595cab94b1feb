/*
 * Pins the rules of the template record: which field values validation accepts, how 16-bit fields
 * lie in bytes, and how Encoder masks a record in place. The validation cases start from a zeroed
 * record, itself valid, so a rejection comes from the fields just written.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "template/feature_template.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using Template = std::array<uint8_t, kTemplateSize>;

TEST(ValidateTemplate, ZeroTemplateIsValid) {
  Template t{};
  EXPECT_EQ(ValidateTemplate(t.data()), 1);
}

// Upper limits are probed on both sides, such as density 255 and 256. A negative count passes,
// while a negative density or class is rejected.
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

// The top two bits of the kind byte decide: 0x7F is kind 1 with all low bits set and passes, 0x80
// is kind 2 and fails.
TEST(ValidateTemplate, MinutiaChecks) {
  struct Case {
    int direction;
    uint8_t kind_byte;
    int valid;
  } cases[] = {{359, 0x00, 1}, {360, 0x00, 0}, {-1, 0x00, 0},
               {0, 0x7F, 1},   {0, 0x80, 0},   {0, 0xC0, 0}};
  for (const Case& c : cases) {
    Template t{};
    WriteInt16(t.data(), kMinutiaCountOffset, kMaxMinutiae);
    // The last slot of a full record is used, so a check that stopped one entry early would be
    // caught.
    uint8_t* m = t.data() + MinutiaOffset(kMaxMinutiae - 1);
    WriteInt16(m, kMinutiaDirection, c.direction);
    m[kMinutiaKindByte] = c.kind_byte;
    EXPECT_EQ(ValidateTemplate(t.data()), c.valid) << c.direction << " " << int(c.kind_byte);
  }
}

TEST(ValidateTemplate, EntriesPastTheCountAreIgnored) {
  Template t{};
  WriteInt16(t.data(), kMinutiaCountOffset, 1);
  // Slot 1 is the first one past a count of 1; either value written there would fail in a counted
  // entry.
  WriteInt16(t.data() + MinutiaOffset(1), kMinutiaDirection, 999);
  t[MinutiaOffset(1) + kMinutiaKindByte] = 0xFF;
  EXPECT_EQ(ValidateTemplate(t.data()), 1);
}

TEST(TemplateFields, LittleEndianInt16) {
  Template t{};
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
  // XOR with zero leaves the keystream itself in the buffer.
  Template t{};
  Encoder(t.data(), kTemplateSize);
  const uint8_t expected[16] = {0x9E, 0x9E, 0x98, 0x9E, 0x9A, 0xE9, 0xE9, 0xB5,
                                0xB5, 0xE9, 0xE9, 0xB7, 0xB7, 0xBE, 0x8C, 0xBE};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], expected[i]) << "byte " << i;
  for (int i = 0; i < 85; ++i) EXPECT_NE(t[i], 0) << "header byte " << i << " left in the clear";
  int longest_zero_run = 0;
  for (int i = 0, run = 0; i < kTemplateSize; ++i) {
    // A zero keystream byte leaves its record byte readable, so at most two in a row are
    // tolerated.
    run = t[i] == 0 ? run + 1 : 0;
    longest_zero_run = std::max(longest_zero_run, run);
  }
  EXPECT_LE(longest_zero_run, 2);
}

TEST(Encoder, IsAnInvolutionIndependentOfContent) {
  Template t;
  for (int i = 0; i < kTemplateSize; ++i) t[i] = static_cast<uint8_t>(i * 37 + 11);
  const Template original = t;
  Template stream{};
  Encoder(stream.data(), kTemplateSize);
  Encoder(t.data(), kTemplateSize);
  // Equality with the stream taken from zeros shows that it depends on position, not content. The
  // second pass then cancels the first.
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

}  // namespace
}  // namespace zentrova
