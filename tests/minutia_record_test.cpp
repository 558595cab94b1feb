// Template exchange: ISO/IEC 19794-2:2005 and ANSI INCITS 378-2004 finger
// minutiae records and NBIS xyt text. The expected bytes below are written
// by hand from the standards' field layouts, not produced by the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "match_fixtures.h"
#include "sample_template_fixtures.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "test_support.h"
#include "zentrova/interop.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova_test::FixtureMinutia;
using zentrova_test::Record;
using Bytes = std::vector<uint8_t>;

Record Scrambled(Record plain) {
  zentrova::ApplyKeystream(plain.data(), plain.data(), zentrova::kTemplateSize);
  return plain;
}

Record Plain(const Record& scrambled) {
  return Scrambled(scrambled);  // the keystream undoes itself
}

void SetSingularPoints(Record& plain, const std::vector<std::array<int, 3>>& points) {
  zentrova::WriteInt16(plain.data(), zentrova::kSingularCountOffset, int(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t* p = plain.data() + zentrova::SingularPointOffset(int(i));
    zentrova::WriteInt16(p, zentrova::kPointX, points[i][0]);
    zentrova::WriteInt16(p, zentrova::kPointY, points[i][1]);
    zentrova::WriteInt16(p, zentrova::kPointDirection, points[i][2]);
  }
}

// Pattern class 1, ridge density 147, spacing 55; a core at (130, 131)
// pointing at 86 degrees and a delta at (40, 200); a bifurcation at
// (156, 110) with direction 116, deviation 21, anisotropy 54 and a ridge
// ending at (80, 174) with direction 270, deviation 8, anisotropy 61.
Record KnownTemplate() {
  Record plain = zentrova_test::MakeRecord(
      {FixtureMinutia{156, 110, 116, 21, 0x40 | 54}, FixtureMinutia{80, 174, 270, 8, 61}}, 1, 147,
      55);
  SetSingularPoints(plain, {{130, 131, 86}, {40, 200, -1}});
  return Scrambled(plain);
}

// ISO: bifurcation (type 10) angle (116 + 180) / 1.40625 = 210.5 -> 210,
// quality 100 - 21 = 79; ending (type 01) angle (270 + 180 - 360) / 1.40625
// = 64, quality 92; finger quality (79 + 92) / 2 = 85. Core angle
// 86 / 1.40625 = 61.2 -> 61. Area lengths count their data only.
const Bytes kKnownIso = {
    'F',  'M',  'R',  0,    ' ',  '2',  '0', 0,  // format identifier, version
    0x00, 0x00, 0x00, 0x48,                      // record length 72
    0x00, 0x00,                                  // capture equipment
    0x01, 0x18, 0x01, 0x40,                      // 280 x 320
    0x00, 0xC5, 0x00, 0xC5,                      // 197 pixels per centimetre
    0x01, 0x00,                                  // one finger view, reserved
    0x00, 0x00, 0x55, 0x02,              // position, view/impression, quality 85, 2 minutiae
    0x80, 0x9C, 0x00, 0x6E, 0xD2, 0x4F,  // bifurcation (156, 110)
    0x40, 0x50, 0x00, 0xAE, 0x40, 0x5C,  // ending (80, 174)
    0x00, 0x1E,                          // extended data: 30 bytes
    0x00, 0x02, 0x00, 0x0B,              // core and delta area, 11 bytes of data
    0x01, 0x40, 0x82, 0x00, 0x83, 0x3D,  // one core, angle flag 01 with x = 130, y = 131, angle
    0x01, 0x00, 0x28, 0x00, 0xC8,        // one delta (40, 200) without angles
    0x5A, 0x01, 0x00, 0x0B,              // the library's own area, 11 bytes of data
    0x01, 0x01, 0x00, 0x93, 0x00, 0x37,  // version, class 1, density 147, spacing 55
    0x02, 0x15, 0x36, 0x08, 0x3D,        // two minutiae: deviation, anisotropy
};

// ANSI: the same in 2-degree units (296 / 2 = 148, 90 / 2 = 45, core 43),
// the CBEFF product identifier after the 2-byte length, one information
// byte per point kind, area lengths counting their 4 header bytes.
const Bytes kKnownAnsi = {
    'F',  'M',  'R',  0,    ' ',  '2',  '0', 0,  // format identifier, version
    0x00, 0x4A,                                  // record length 74
    0x01, 0x03, 0x00, 0x00,                      // CBEFF product: owner "vendor unknown", type 0
    0x00, 0x00,                                  // capture equipment
    0x01, 0x18, 0x01, 0x40,                      // 280 x 320
    0x00, 0xC5, 0x00, 0xC5,                      // 197 pixels per centimetre
    0x01, 0x00,                                  // one finger view, reserved
    0x00, 0x00, 0x55, 0x02,              // position, view/impression, quality 85, 2 minutiae
    0x80, 0x9C, 0x00, 0x6E, 0x94, 0x4F,  // bifurcation (156, 110)
    0x40, 0x50, 0x00, 0xAE, 0x2D, 0x5C,  // ending (80, 174)
    0x00, 0x1E,                          // extended data: 30 bytes
    0x00, 0x02, 0x00, 0x0F,              // core and delta area, 15 bytes
    0x41, 0x00, 0x82, 0x00, 0x83, 0x2B,  // cores with angles, one; (130, 131), angle
    0x01, 0x00, 0x28, 0x00, 0xC8,        // deltas without angles, one; (40, 200)
    0x5A, 0x01, 0x00, 0x0F,              // the library's own area, 15 bytes
    0x01, 0x01, 0x00, 0x93, 0x00, 0x37,  // version, class 1, density 147, spacing 55
    0x02, 0x15, 0x36, 0x08, 0x3D,        // two minutiae: deviation, anisotropy
};

// NBIS: y from the bottom (320 - y), theta the template's own direction.
const char kKnownXyt[] = "156 210 116 79\n80 146 270 92\n";

struct Exported {
  int32_t result;
  Bytes bytes;
};

Exported Export(const Record& scrambled, int32_t format) {
  Bytes out(ZENTROVA_EXPORT_MAX_SIZE);
  int32_t length = -1;
  const int32_t result =
      ExportMinutiaRecord(scrambled.data(), format, out.data(), int32_t(out.size()), &length);
  out.resize(result == ZENTROVA_OK ? size_t(length) : 0);
  return {result, out};
}

struct Imported {
  int32_t result;
  Record plain;
};

Imported Import(const Bytes& record, int32_t format) {
  Record feature;
  feature.fill(0xEE);
  const int32_t result =
      ImportMinutiaRecord(record.data(), int32_t(record.size()), format, feature.data());
  return {result, result == ZENTROVA_OK ? Plain(feature) : feature};
}

int Field(const Record& plain, int offset) {
  return zentrova::ReadInt16(plain.data(), offset);
}

struct DecodedMinutia {
  int x, y, direction, kind, deviation, anisotropy;
  bool operator==(const DecodedMinutia&) const = default;
};

std::vector<DecodedMinutia> Minutiae(const Record& plain) {
  std::vector<DecodedMinutia> out;
  for (int i = 0; i < Field(plain, zentrova::kMinutiaCountOffset); ++i) {
    const uint8_t* m = plain.data() + zentrova::MinutiaOffset(i);
    out.push_back(
        {zentrova::ReadInt16(m, zentrova::kMinutiaX), zentrova::ReadInt16(m, zentrova::kMinutiaY),
         zentrova::ReadInt16(m, zentrova::kMinutiaDirection), m[zentrova::kMinutiaKindByte] >> 6,
         m[zentrova::kMinutiaDeviation], m[zentrova::kMinutiaKindByte] & 0x3F});
  }
  return out;
}

std::vector<std::array<int, 3>> SingularPoints(const Record& plain) {
  std::vector<std::array<int, 3>> out;
  for (int i = 0; i < Field(plain, zentrova::kSingularCountOffset); ++i) {
    const uint8_t* p = plain.data() + zentrova::SingularPointOffset(i);
    out.push_back({zentrova::ReadInt16(p, zentrova::kPointX),
                   zentrova::ReadInt16(p, zentrova::kPointY),
                   zentrova::ReadInt16(p, zentrova::kPointDirection)});
  }
  return out;
}

// The known template's bifurcation comes back from ISO units turned by a
// degree (below), so its ISO record also carries the library's exact fields area
// after the other: version 1, two minutia directions, the singular-point
// count and both entries; lengths grow by its 4 + 19 bytes (ANSI would
// count all 23 in the area's length).
Bytes WithExactFields(Bytes record, bool iso) {
  const Bytes area = {0x5A, 0x02, 0x00, uint8_t(iso ? 0x13 : 0x17),
                      0x01, 0x02, 0x00, 0x74,
                      0x01, 0x0E,  // version 1; 116, 270 degrees
                      0x02, 0x00, 0x82, 0x00,
                      0x83, 0x00, 0x56,  // two points: (130, 131), 86
                      0x00, 0x28, 0x00, 0xC8,
                      0xFF, 0xFF};  // (40, 200), -1
  record.insert(record.end(), area.begin(), area.end());
  const size_t extended_at = iso ? 40 : 42;
  record[extended_at + 1] = uint8_t(record[extended_at + 1] + area.size());
  record[iso ? 11 : 9] = uint8_t(record.size());
  return record;
}

TEST(MinutiaRecordExport, KnownTemplateGivesTheHandWrittenBytes) {
  const Record feature = KnownTemplate();
  const Record before = feature;
  EXPECT_EQ(Export(feature, ZENTROVA_FORMAT_ISO_19794_2).bytes, WithExactFields(kKnownIso, true));
  // In ANSI's 2-degree units every direction of it comes back as it was.
  EXPECT_EQ(Export(feature, ZENTROVA_FORMAT_ANSI_378).bytes, kKnownAnsi);
  const Bytes xyt = Export(feature, ZENTROVA_FORMAT_NBIS_XYT).bytes;
  EXPECT_EQ(std::string(xyt.begin(), xyt.end()), kKnownXyt);
  EXPECT_EQ(feature, before);
}

TEST(MinutiaRecordExport, HandWrittenRecordsImportToTheKnownTemplate) {
  for (const auto& [record, format] : {std::pair{kKnownIso, ZENTROVA_FORMAT_ISO_19794_2},
                                       std::pair{kKnownAnsi, ZENTROVA_FORMAT_ANSI_378}}) {
    const Imported imported = Import(record, format);
    ASSERT_EQ(imported.result, ZENTROVA_OK) << format;
    const Record& p = imported.plain;
    EXPECT_EQ(Field(p, zentrova::kPatternClassOffset), 1);
    EXPECT_EQ(Field(p, zentrova::kRidgeDensityOffset), 147);
    EXPECT_EQ(Field(p, zentrova::kRidgeSpacingOffset), 55);
    // 210 ISO units are 295.3 degrees, 148 ANSI units 296: within one
    // degree of 296; the core's 61 ISO units are 85.8 degrees, 43 ANSI 86.
    const int bifurcation_direction = format == ZENTROVA_FORMAT_ISO_19794_2 ? 115 : 116;
    const int core_direction = 86;
    EXPECT_EQ(SingularPoints(p),
              (std::vector<std::array<int, 3>>{{130, 131, core_direction}, {40, 200, -1}}));
    // Nearest the core first: (156, 110) is 33 pixels from it, (80, 174) 66.
    EXPECT_EQ(Minutiae(p),
              (std::vector<DecodedMinutia>{{156, 110, bifurcation_direction, 1, 21, 54},
                                           {80, 174, 270, 0, 8, 61}}));
    EXPECT_EQ(zentrova::ValidateTemplate(p.data()), 1);
  }
}

// A record written elsewhere: no area of this library, a minutia of type
// "other", a core without angle and, in ANSI, deltas with their three angles.
TEST(MinutiaRecordImport, ForeignRecordsLeaveUnknownFieldsZero) {
  const Bytes ansi = {
      'F',  'M',  'R',  0,    ' ',  '2',  '0',  0,    0x00, 0x4B,  // length 75
      0x00, 0x33, 0x00, 0x01,                                      // some vendor's product
      0x00, 0x00, 0x01, 0x18, 0x01, 0x40, 0x00, 0xC5, 0x00, 0xC5,
      0x01, 0x00, 0x07, 0x00, 0x3C, 0x03,  // left index finger, quality 60, 3 minutiae
      0x00, 0x64, 0x00, 0x64, 0x00, 0x00,  // other (100, 100), angle 0, quality not reported
      0x40, 0x78, 0x00, 0x50, 0x5A, 0x64,  // ending (120, 80), 180 degrees, quality 100
      0x80, 0x8C, 0x00, 0xA0, 0xB3, 0x01,  // bifurcation (140, 160), 358 degrees, quality 1
      0x00, 0x19,                          // extended data: 25 bytes
      0x00, 0x01, 0x00, 0x08, 0x00, 0x00, 0x01, 0x05,  // a ridge count area (skipped)
      0x00, 0x02, 0x00, 0x11,                          // core and delta area, 17 bytes
      0x01, 0x00, 0x82, 0x00, 0x8C,                    // one core without angle (130, 140)
      0x41, 0x00, 0x28, 0x00, 0xF0, 0x10, 0x20, 0x30,  // one delta with angles (40, 240)
  };
  const Imported imported = Import(ansi, ZENTROVA_FORMAT_ANSI_378);
  ASSERT_EQ(imported.result, ZENTROVA_OK);
  const Record& p = imported.plain;
  EXPECT_EQ(Field(p, zentrova::kPatternClassOffset), 0);
  EXPECT_EQ(Field(p, zentrova::kRidgeDensityOffset), 0);
  EXPECT_EQ(Field(p, zentrova::kRidgeSpacingOffset), 0);
  EXPECT_EQ(SingularPoints(p), (std::vector<std::array<int, 3>>{{130, 140, -1}, {40, 240, -1}}));
  // No core with a direction: ordered by distance from the minutiae's
  // centroid (120, 113); record angles turned by 180 degrees; deviation
  // 100 - quality, 0 where no quality was reported.
  EXPECT_EQ(Minutiae(p),
            (std::vector<DecodedMinutia>{
                {100, 100, 180, 0, 0, 0}, {120, 80, 0, 0, 0, 0}, {140, 160, 178, 1, 99, 0}}));

  // ISO: a core without angle and a delta with angles flag their type in
  // the top bits of x; another vendor's area is skipped. 255 units are 359
  // degrees; the two minutiae lie equally far from their centroid (130, 120)
  // and keep their record order.
  const Bytes iso = {
      'F',  'M',  'R',  0,    ' ',  '2',  '0',  0,    0x00, 0x00, 0x00, 0x42,  // length 66
      0x00, 0x00, 0x01, 0x18, 0x01, 0x40, 0x00, 0xC5, 0x00, 0xC5, 0x01, 0x00,
      0x07, 0x00, 0x3C, 0x02,                          // left index, quality 60, 2 minutiae
      0x40, 0x78, 0x00, 0x50, 0x80, 0x64,              // ending (120, 80), 180 degrees
      0x80, 0x8C, 0x00, 0xA0, 0xFF, 0x32,              // bifurcation (140, 160), quality 50
      0x00, 0x18,                                      // extended data: 24 bytes
      0x33, 0x01, 0x00, 0x03, 0xAA, 0xBB, 0xCC,        // another vendor's area, 3 bytes
      0x00, 0x02, 0x00, 0x0D,                          // core and delta area, 13 bytes
      0x01, 0x00, 0x82, 0x00, 0x8C,                    // one core (130, 140), type 00
      0x01, 0x40, 0x28, 0x00, 0xF0, 0x10, 0x20, 0x30,  // one delta (40, 240), type 01
  };
  const Imported from_iso = Import(iso, ZENTROVA_FORMAT_ISO_19794_2);
  ASSERT_EQ(from_iso.result, ZENTROVA_OK);
  EXPECT_EQ(SingularPoints(from_iso.plain),
            (std::vector<std::array<int, 3>>{{130, 140, -1}, {40, 240, -1}}));
  EXPECT_EQ(Minutiae(from_iso.plain),
            (std::vector<DecodedMinutia>{{120, 80, 0, 0, 0, 0}, {140, 160, 179, 1, 50, 0}}));
}

// An ISO record of ridge endings at angle 0, as (x, y, quality).
Bytes IsoRecordWithMinutiae(const std::vector<std::array<int, 3>>& minutiae, int width = 280,
                            int height = 320) {
  Bytes r = {'F', 'M', 'R', 0, ' ', '2', '0', 0, 0, 0, 0, 0, 0, 0};
  for (int v : {width, height, 197, 197}) {
    r.push_back(uint8_t(v >> 8));
    r.push_back(uint8_t(v));
  }
  r.insert(r.end(), {0x01, 0x00, 0x00, 0x00, 0x50, uint8_t(minutiae.size())});
  for (const auto& [x, y, q] : minutiae)
    r.insert(r.end(),
             {uint8_t(0x40 | x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), 0x00, uint8_t(q)});
  r.insert(r.end(), {0x00, 0x00});
  r[11] = uint8_t(r.size());
  r[10] = uint8_t(r.size() >> 8);
  return r;
}

TEST(MinutiaRecordImport, KeepsTheBestFiftySevenAndDropsWhatLiesOutsideTheImage) {
  // 60 minutiae of quality 50 on a 10 x 6 grid, except three of quality 40:
  // those three go, whatever their distance from the centre.
  std::vector<std::array<int, 3>> grid;
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 10; ++col) grid.push_back({40 + 20 * col, 100 + 20 * row, 50});
  for (int dropped : {0, 25, 59}) grid[dropped][2] = 40;
  const Imported best = Import(IsoRecordWithMinutiae(grid), ZENTROVA_FORMAT_ISO_19794_2);
  ASSERT_EQ(best.result, ZENTROVA_OK);
  const std::vector<DecodedMinutia> kept = Minutiae(best.plain);
  ASSERT_EQ(kept.size(), 57u);
  for (const DecodedMinutia& m : kept) EXPECT_EQ(m.deviation, 50) << m.x << " " << m.y;

  // With equal qualities, the five farthest from the centroid (130, 150)
  // go: the four grid corners and, of the four next at equal distance
  // (40, 120), (220, 120), (40, 180), (220, 180), the last in record order.
  for (auto& m : grid) m[2] = 50;
  grid.push_back({130, 150, 50});
  grid.push_back({131, 151, 50});
  const Imported nearest = Import(IsoRecordWithMinutiae(grid), ZENTROVA_FORMAT_ISO_19794_2);
  ASSERT_EQ(nearest.result, ZENTROVA_OK);
  std::vector<std::pair<int, int>> positions;
  for (const DecodedMinutia& m : Minutiae(nearest.plain)) positions.push_back({m.x, m.y});
  EXPECT_EQ(positions.size(), 57u);
  for (const std::pair<int, int>& far :
       {std::pair{40, 100}, {220, 100}, {40, 200}, {220, 200}, {220, 180}})
    EXPECT_EQ(std::count(positions.begin(), positions.end(), far), 0)
        << far.first << " " << far.second;
  EXPECT_EQ(std::count(positions.begin(), positions.end(), std::pair{40, 180}), 1);
  EXPECT_EQ(positions.front(), (std::pair{130, 150}));  // nearest the centre first

  // A larger image: positions past 280 x 320 are left out, not refused.
  const Imported framed =
      Import(IsoRecordWithMinutiae({{100, 100, 50}, {300, 100, 50}, {100, 330, 50}}, 400, 400),
             ZENTROVA_FORMAT_ISO_19794_2);
  ASSERT_EQ(framed.result, ZENTROVA_OK);
  EXPECT_EQ(Minutiae(framed.plain).size(), 1u);
}

Bytes Edited(Bytes record, std::initializer_list<std::pair<size_t, uint8_t>> edits) {
  for (const auto& [at, value] : edits) record[at] = value;
  return record;
}

Bytes Cut(Bytes record, size_t size) {
  record.resize(size);
  return record;
}

TEST(MinutiaRecordImport, MalformedRecordsAreRefusedWithTheirCodeAndNothingWritten) {
  const Bytes one_minutia = IsoRecordWithMinutiae({{100, 100, 50}});  // 36 bytes
  const Bytes with_trailing = [&] {
    Bytes r = one_minutia;
    r.push_back(0);
    r[11] = uint8_t(r.size());
    return r;
  }();
  struct Case {
    const char* what;
    Bytes record;
    int32_t format;
    int32_t expected;
  };
  const int32_t iso = ZENTROVA_FORMAT_ISO_19794_2;
  const int32_t ansi = ZENTROVA_FORMAT_ANSI_378;
  const Case cases[] = {
      {"format identifier", Edited(kKnownIso, {{2, 'X'}}), iso, ZENTROVA_RECORD_BAD_MAGIC},
      {"version", Edited(kKnownAnsi, {{5, '3'}}), ansi, ZENTROVA_RECORD_BAD_MAGIC},
      {"shorter than the identifier", Cut(kKnownIso, 7), iso, ZENTROVA_RECORD_BAD_MAGIC},
      {"length field one more", Edited(kKnownIso, {{11, 0x49}}), iso, ZENTROVA_RECORD_BAD_LENGTH},
      {"record cut short", Cut(kKnownAnsi, kKnownAnsi.size() - 1), ansi,
       ZENTROVA_RECORD_BAD_LENGTH},
      {"ISO record read as ANSI", kKnownIso, ansi, ZENTROVA_RECORD_BAD_LENGTH},
      {"data after the finger view", with_trailing, iso, ZENTROVA_RECORD_BAD_LENGTH},
      {"header cut", Edited(Cut(kKnownIso, 20), {{11, 20}}), iso, ZENTROVA_RECORD_TRUNCATED},
      {"minutia count past the data", Edited(one_minutia, {{27, 2}}), iso,
       ZENTROVA_RECORD_TRUNCATED},
      {"extended data past the record", Edited(kKnownIso, {{41, 0x1F}}), iso,
       ZENTROVA_RECORD_TRUNCATED},
      {"area past the extended data", Edited(kKnownAnsi, {{47, 0x30}}), ansi,
       ZENTROVA_RECORD_TRUNCATED},
      {"no finger view", Edited(kKnownIso, {{22, 0}}), iso, ZENTROVA_RECORD_FINGER_VIEWS},
      {"two finger views", Edited(kKnownAnsi, {{24, 2}}), ansi, ZENTROVA_RECORD_FINGER_VIEWS},
      {"resolution", Edited(kKnownIso, {{21, 0xC4}}), iso, ZENTROVA_RECORD_RESOLUTION},
      {"reserved minutia type", Edited(kKnownIso, {{28, 0xC0}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"x past the image width", Edited(one_minutia, {{28, 0x41}, {29, 0x18}}), iso,
       ZENTROVA_RECORD_BAD_FIELD},
      {"ANSI angle 180", Edited(kKnownAnsi, {{34, 180}}), ansi, ZENTROVA_RECORD_BAD_FIELD},
      {"quality 101", Edited(kKnownAnsi, {{35, 101}}), ansi, ZENTROVA_RECORD_BAD_FIELD},
      {"16 cores", Edited(kKnownIso, {{46, 16}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"anisotropy past 63", Edited(kKnownIso, {{69, 0x40}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"own area for another minutia count", Edited(kKnownAnsi, {{69, 3}}), ansi,
       ZENTROVA_RECORD_BAD_FIELD},
      {"text is not importable", kKnownIso, ZENTROVA_FORMAT_NBIS_XYT, ZENTROVA_UNKNOWN_FORMAT},
  };
  for (const Case& c : cases) {
    const Imported imported = Import(c.record, c.format);
    EXPECT_EQ(imported.result, c.expected) << c.what;
    Record untouched;
    untouched.fill(0xEE);
    EXPECT_EQ(imported.plain, untouched) << c.what;
  }
  Record feature{};
  EXPECT_EQ(ImportMinutiaRecord(nullptr, 0, iso, feature.data()), ZENTROVA_INVALID);
  EXPECT_EQ(ImportMinutiaRecord(kKnownIso.data(), -1, iso, feature.data()), ZENTROVA_INVALID);
  EXPECT_EQ(ImportMinutiaRecord(kKnownIso.data(), int32_t(kKnownIso.size()), iso, nullptr),
            ZENTROVA_INVALID);
  // An empty record is a malformed one, not a bad argument.
  EXPECT_EQ(ImportMinutiaRecord(kKnownIso.data(), 0, iso, feature.data()),
            ZENTROVA_RECORD_BAD_MAGIC);
  EXPECT_EQ(feature, Record{});
}

TEST(MinutiaRecordExport, RefusesWhatItCannotWriteAndReportsTheSizeNeeded) {
  const Bytes known_iso = WithExactFields(kKnownIso, true);
  const Record feature = KnownTemplate();
  int32_t length = 0;
  EXPECT_EQ(ExportMinutiaRecord(feature.data(), ZENTROVA_FORMAT_ISO_19794_2, nullptr, 0, &length),
            ZENTROVA_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, int32_t(known_iso.size()));
  // A null record only asks for the size, whatever capacity comes with it.
  EXPECT_EQ(ExportMinutiaRecord(feature.data(), ZENTROVA_FORMAT_ISO_19794_2, nullptr,
                                ZENTROVA_EXPORT_MAX_SIZE, &length),
            ZENTROVA_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, int32_t(known_iso.size()));
  // Exactly the size needed is enough.
  Bytes exact(known_iso.size(), 0xEE);
  EXPECT_EQ(ExportMinutiaRecord(feature.data(), ZENTROVA_FORMAT_ISO_19794_2, exact.data(),
                                int32_t(exact.size()), &length),
            ZENTROVA_OK);
  EXPECT_EQ(exact, known_iso);
  Bytes short_buffer(kKnownAnsi.size() - 1, 0xEE);
  EXPECT_EQ(ExportMinutiaRecord(feature.data(), ZENTROVA_FORMAT_ANSI_378, short_buffer.data(),
                                int32_t(short_buffer.size()), &length),
            ZENTROVA_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, int32_t(kKnownAnsi.size()));
  EXPECT_EQ(std::count(short_buffer.begin(), short_buffer.end(), 0xEE), long(short_buffer.size()));

  Record invalid = Plain(feature);
  zentrova::WriteInt16(invalid.data() + zentrova::MinutiaOffset(1), zentrova::kMinutiaDirection,
                       360);
  Record outside = Plain(feature);
  zentrova::WriteInt16(outside.data() + zentrova::SingularPointOffset(1), zentrova::kPointY, 320);
  for (const Record& plain : {invalid, outside})
    EXPECT_EQ(Export(Scrambled(plain), ZENTROVA_FORMAT_ANSI_378).result, ZENTROVA_INVALID);
  EXPECT_EQ(Export(feature, 0).result, ZENTROVA_UNKNOWN_FORMAT);
  EXPECT_EQ(ExportMinutiaRecord(feature.data(), ZENTROVA_FORMAT_NBIS_XYT, nullptr, 0, nullptr),
            ZENTROVA_INVALID);
}

// Exported and imported back: the same minutiae (positions exact, angles
// within one degree), the same singular points, and a template that matches
// the original at every security level, either way round.
void ExpectRoundTrip(const Record& original, const std::string& name) {
  const Record plain = Plain(original);
  for (int32_t format : {ZENTROVA_FORMAT_ISO_19794_2, ZENTROVA_FORMAT_ANSI_378}) {
    const Exported record = Export(original, format);
    ASSERT_EQ(record.result, ZENTROVA_OK) << name;
    Record back;
    ASSERT_EQ(
        ImportMinutiaRecord(record.bytes.data(), int32_t(record.bytes.size()), format, back.data()),
        ZENTROVA_OK)
        << name;
    const std::vector<DecodedMinutia> before = Minutiae(plain);
    const std::vector<DecodedMinutia> after = Minutiae(Plain(back));
    ASSERT_EQ(after.size(), before.size()) << name;
    for (size_t i = 0; i < before.size(); ++i) {
      DecodedMinutia expected = before[i];
      const int error = (after[i].direction - expected.direction + 540) % 360 - 180;
      EXPECT_LE(std::abs(error), 1) << name << " minutia " << i;
      expected.direction = after[i].direction;
      EXPECT_EQ(after[i], expected) << name << " minutia " << i;
    }
    const auto points_before = SingularPoints(plain);
    const auto points_after = SingularPoints(Plain(back));
    ASSERT_EQ(points_after.size(), points_before.size()) << name;
    for (size_t i = 0; i < points_before.size(); ++i) {
      EXPECT_EQ(points_after[i][0], points_before[i][0]) << name;
      EXPECT_EQ(points_after[i][1], points_before[i][1]) << name;
      EXPECT_LE(std::abs(points_after[i][2] - points_before[i][2]), 1) << name;
    }
    for (int32_t level = 0; level <= 4; ++level) {
      EXPECT_EQ(MatchFinger(original.data(), back.data(), level), ZENTROVA_OK)
          << name << " format " << format << " level " << level;
      EXPECT_EQ(MatchFinger(back.data(), original.data(), level), ZENTROVA_OK)
          << name << " format " << format << " level " << level;
    }
  }
}

TEST(MinutiaRecordRoundTrip, SampleTemplatesMatchAtEveryLevel) {
  for (const auto& sample : zentrova_test::kSampleTemplates)
    ExpectRoundTrip(sample.scrambled, sample.name);
}

TEST(MinutiaRecordRoundTrip, RealPrintsMatchAtEveryLevel) {
  ZENTROVA_REQUIRE_DATA();
  for (const char* set : zentrova_test::kDataSets) {
    for (int finger = 101; finger <= 110; ++finger) {
      const std::string name = std::to_string(finger) + "_1";
      auto image = zentrova_test::LoadPrint(set, name);
      ASSERT_TRUE(image) << set << " " << name;
      Record feature;
      if (ExtractFeatures(image->pixels.data(), image->width, image->height, feature.data()) !=
          ZENTROVA_OK)
        continue;
      ExpectRoundTrip(feature, std::string(set) + " " + name);
    }
  }
}

}  // namespace

namespace {

// Found by fuzzing: a template that passes validation with a ridge spacing of
// -1 was exported to a record its own import refused. Every template that
// passes validation (positions in the image) comes back through either
// standard comparing exactly as before, and exports to the same record again.
TEST(MinutiaRecordRoundTrip, NegativeRidgeSpacingComesBack) {
  std::ifstream in(
      std::string(ZENTROVA_SOURCE_DIR) + "/tests/data/findings/template-negative-spacing.bin",
      std::ios::binary);
  const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(input.size(), size_t(zentrova::kTemplateSize));
  Record feature;
  std::copy(input.begin(), input.end(), feature.begin());
  ASSERT_EQ(Field(Plain(feature), zentrova::kRidgeSpacingOffset), -1);
  for (int32_t format : {ZENTROVA_FORMAT_ISO_19794_2, ZENTROVA_FORMAT_ANSI_378}) {
    const Exported exported = Export(feature, format);
    ASSERT_EQ(exported.result, ZENTROVA_OK);
    const Imported imported = Import(exported.bytes, format);
    ASSERT_EQ(imported.result, ZENTROVA_OK) << format;
    EXPECT_EQ(Field(imported.plain, zentrova::kRidgeSpacingOffset), -1);
    const Record back = Scrambled(imported.plain);
    for (int32_t level = 0; level < 5; ++level) {
      int32_t original = 0, returned = 0;
      EXPECT_EQ(MatchFingerScore(back.data(), feature.data(), level, &returned),
                MatchFingerScore(feature.data(), feature.data(), level, &original));
      EXPECT_EQ(returned, original) << format << " level " << level;
    }
    EXPECT_EQ(Export(back, format).bytes, exported.bytes);
  }
}

}  // namespace

namespace {

// ---- Field tables -------------------------------------------------------------
// Every checked field of a record and of a template, changed to just inside
// and just outside its range, one at a time: the outside value gives its
// code with nothing written, the inside value imports or exports.

struct FieldCase {
  const char* field;
  Bytes inside;   // imports
  Bytes outside;  // refused with `code`
  int32_t format;
  int32_t code;
};

// The record with the 14-bit position field at `at` set to value, its top
// bits (type or angle flag) kept.
Bytes WithPosition(Bytes r, size_t at, int value) {
  r[at] = uint8_t((r[at] & 0xC0) | (value >> 8));
  r[at + 1] = uint8_t(value);
  return r;
}

TEST(MinutiaRecordFields, EachFieldJustInsideImportsAndJustOutsideIsRefused) {
  const int32_t iso = ZENTROVA_FORMAT_ISO_19794_2, ansi = ZENTROVA_FORMAT_ANSI_378;
  const Bytes& i = kKnownIso;
  const Bytes& a = kKnownAnsi;
  // The ISO record with the exact fields area (see WithExactFields): its
  // data from byte 76 (version, count, directions at 78 and 80, the
  // singular-point count at 82 and the entries from 83).
  const Bytes x = WithExactFields(kKnownIso, true);
  const FieldCase cases[] = {
      {"record length", i, Edited(i, {{11, 0x49}}), iso, ZENTROVA_RECORD_BAD_LENGTH},
      {"record length (one less)", i, Edited(i, {{11, 0x47}}), iso, ZENTROVA_RECORD_BAD_LENGTH},
      {"x resolution", i, Edited(i, {{19, 198}}), iso, ZENTROVA_RECORD_RESOLUTION},
      {"y resolution", i, Edited(i, {{21, 196}}), iso, ZENTROVA_RECORD_RESOLUTION},
      {"finger views", i, Edited(i, {{22, 2}}), iso, ZENTROVA_RECORD_FINGER_VIEWS},
      {"minutia type: other (00) / reserved (11)", Edited(i, {{28, 0x00}}), Edited(i, {{28, 0xC0}}),
       iso, ZENTROVA_RECORD_BAD_FIELD},
      {"minutia x against the image width 280", WithPosition(i, 28, 279), WithPosition(i, 28, 280),
       iso, ZENTROVA_RECORD_BAD_FIELD},
      {"minutia y against the image height 320", WithPosition(i, 30, 319), WithPosition(i, 30, 320),
       iso, ZENTROVA_RECORD_BAD_FIELD},
      {"minutia quality", Edited(i, {{33, 100}}), Edited(i, {{33, 101}}), iso,
       ZENTROVA_RECORD_BAD_FIELD},
      {"ANSI minutia angle", Edited(a, {{34, 179}}), Edited(a, {{34, 180}}), ansi,
       ZENTROVA_RECORD_BAD_FIELD},
      {"core x", WithPosition(i, 47, 279), WithPosition(i, 47, 280), iso,
       ZENTROVA_RECORD_BAD_FIELD},
      {"core angle flag", i, Edited(i, {{47, 0x80}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"ANSI core information type", a, Edited(a, {{48, 0x81}}), ansi, ZENTROVA_RECORD_BAD_FIELD},
      {"ANSI core angle", Edited(a, {{53, 179}}), Edited(a, {{53, 180}}), ansi,
       ZENTROVA_RECORD_BAD_FIELD},
      {"delta y", WithPosition(i, 55, 319), WithPosition(i, 55, 320), iso,
       ZENTROVA_RECORD_BAD_FIELD},
      {"pattern class", Edited(i, {{62, 4}}), Edited(i, {{62, 5}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"ridge density", Edited(i, {{63, 0x00}, {64, 0xFF}}), Edited(i, {{63, 0x01}, {64, 0x00}}),
       iso, ZENTROVA_RECORD_BAD_FIELD},
      {"fields area minutia count", i, Edited(i, {{67, 3}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"anisotropy", Edited(i, {{69, 0x3F}}), Edited(i, {{69, 0x40}}), iso,
       ZENTROVA_RECORD_BAD_FIELD},
      {"exact direction", Edited(x, {{78, 0x01}, {79, 0x67}}), Edited(x, {{78, 0x01}, {79, 0x68}}),
       iso, ZENTROVA_RECORD_BAD_FIELD},
      {"exact fields minutia count", x, Edited(x, {{77, 1}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"exact singular-point count", Edited(x, {{82, 2}}), Edited(x, {{82, 3}}), iso,
       ZENTROVA_RECORD_BAD_FIELD},
      {"exact singular-point x", Edited(x, {{83, 0x01}, {84, 0x17}}),
       Edited(x, {{83, 0x01}, {84, 0x18}}), iso, ZENTROVA_RECORD_BAD_FIELD},
      {"exact singular-point y", Edited(x, {{85, 0x01}, {86, 0x3F}}),
       Edited(x, {{85, 0x01}, {86, 0x40}}), iso, ZENTROVA_RECORD_BAD_FIELD},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(Import(c.inside, c.format).result, ZENTROVA_OK) << c.field << ": inside";
    const Imported refused = Import(c.outside, c.format);
    EXPECT_EQ(refused.result, c.code) << c.field << ": outside";
    EXPECT_EQ(refused.plain, [] {
      Record untouched;
      untouched.fill(0xEE);
      return untouched;
    }()) << c.field;
  }
}

TEST(TemplateFields, EachFieldJustInsideExportsAndJustOutsideFailsValidation) {
  const Record known = Plain(KnownTemplate());
  auto with = [&](std::initializer_list<std::pair<int, int>> fields) {
    Record plain = known;
    for (const auto& [offset, value] : fields) zentrova::WriteInt16(plain.data(), offset, value);
    return Scrambled(plain);
  };
  const int m0 = zentrova::MinutiaOffset(0);
  const int kind = m0 + zentrova::kMinutiaKindByte - 1;  // the int16 of deviation and kind byte
  const int deviation_and = 21;                          // the first minutia's deviation
  const struct Case {
    const char* field;
    Record inside, outside;
    bool validation;  // the outside value fails validation (else only export refuses it)
  } cases[] = {
      {"pattern class", with({{zentrova::kPatternClassOffset, 4}}),
       with({{zentrova::kPatternClassOffset, 5}}), true},
      {"pattern class (below)", with({{zentrova::kPatternClassOffset, 0}}),
       with({{zentrova::kPatternClassOffset, -1}}), true},
      {"ridge density", with({{zentrova::kRidgeDensityOffset, 255}}),
       with({{zentrova::kRidgeDensityOffset, 256}}), true},
      {"ridge density (below)", with({{zentrova::kRidgeDensityOffset, 0}}),
       with({{zentrova::kRidgeDensityOffset, -1}}), true},
      {"singular-point count", with({{zentrova::kSingularCountOffset, 2}}),
       with({{zentrova::kSingularCountOffset, 3}}), true},
      {"minutia count", with({{zentrova::kMinutiaCountOffset, 57}}),
       with({{zentrova::kMinutiaCountOffset, 58}}), true},
      {"minutia kind", with({{kind, deviation_and | 0x40 << 8}}),
       with({{kind, deviation_and | 0x80 << 8}}), true},
      {"minutia direction", with({{m0 + zentrova::kMinutiaDirection, 359}}),
       with({{m0 + zentrova::kMinutiaDirection, 360}}), true},
      {"minutia direction (below)", with({{m0 + zentrova::kMinutiaDirection, 0}}),
       with({{m0 + zentrova::kMinutiaDirection, -1}}), true},
      {"minutia x", with({{m0 + zentrova::kMinutiaX, 279}}),
       with({{m0 + zentrova::kMinutiaX, 280}}), false},
      {"minutia y", with({{m0 + zentrova::kMinutiaY, 319}}),
       with({{m0 + zentrova::kMinutiaY, 320}}), false},
      {"singular-point x", with({{zentrova::SingularPointOffset(0) + zentrova::kPointX, 0}}),
       with({{zentrova::SingularPointOffset(0) + zentrova::kPointX, -1}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Export(c.inside, ZENTROVA_FORMAT_ISO_19794_2).result, ZENTROVA_OK) << c.field;
    EXPECT_NE(MatchFinger(c.inside.data(), c.inside.data(), 2), ZENTROVA_INVALID) << c.field;
    Bytes out(ZENTROVA_EXPORT_MAX_SIZE, 0xEE);
    int32_t length = -7;
    EXPECT_EQ(ExportMinutiaRecord(c.outside.data(), ZENTROVA_FORMAT_ANSI_378, out.data(),
                                  int32_t(out.size()), &length),
              ZENTROVA_INVALID)
        << c.field;
    EXPECT_EQ(out, Bytes(ZENTROVA_EXPORT_MAX_SIZE, 0xEE)) << c.field;
    EXPECT_EQ(MatchFinger(c.outside.data(), c.inside.data(), 2) == ZENTROVA_INVALID, c.validation)
        << c.field;
  }
}

}  // namespace
