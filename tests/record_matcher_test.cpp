// The record matcher through its C interface: malformed records, the
// score's symmetry and invariances, and the ranked and duplicate searches
// of record galleries, whatever the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "match/records/record_geometry.h"
#include "test_support.h"
#include "zentrova/record.h"

namespace {

// One minutia in the units of an ISO record. Write converts the angle for ANSI records, so tests
// can describe a finger once and store it in either format.
struct Minutia {
  int x;
  int y;
  int angle;  // binary angle 0..255 (ISO units)
  int type;   // 1 ending, 2 bifurcation
  int quality;
};

enum class Standard { kIso, kAnsi };

// Describes a record before it is turned into bytes. The values are not checked, which lets a test
// ask for an impossible resolution or view count and have Write produce the malformed record.
struct RecordLayout {
  Standard standard = Standard::kIso;
  int width = 400;
  int height = 400;
  int resolution = 197;  // pixels per centimetre
  int views = 1;
  std::vector<Minutia> minutiae;
  // Areas stored one after another, each with a two-byte type, a two-byte data length and the
  // data.
  std::vector<uint8_t> extended;  // the extended data block after its length
};

// Multi-byte fields of a record are stored high byte first. Bits above the low 16 are dropped, so
// 400 becomes 0x01, 0x90.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// A record written by hand, as another system would write it.
std::vector<uint8_t> Write(const RecordLayout& layout) {
  std::vector<uint8_t> r = {'F', 'M', 'R', 0, ' ', '2', '0', 0};
  // The two formats differ here in the header's length field, four bytes for ISO against two bytes
  // and a product identifier for ANSI. That puts everything after it two bytes further on in an
  // ANSI record.
  const bool iso = layout.standard == Standard::kIso;
  if (iso) {
    r.insert(r.end(), {0, 0, 0, 0});
  } else {
    r.insert(r.end(), {0, 0, 0x01, 0x03, 0, 0});  // length, product identifier
  }
  Put16(r, 0);
  Put16(r, layout.width);
  Put16(r, layout.height);
  Put16(r, layout.resolution);
  Put16(r, layout.resolution);
  r.push_back(uint8_t(layout.views));
  r.push_back(0);
  // The minutia count is the last byte of the view header and has one byte, so a layout must not
  // hold more than 255 minutiae.
  r.insert(r.end(), {0, 0, 60, uint8_t(layout.minutiae.size())});
  for (const Minutia& m : layout.minutiae) {
    // The type takes the top two bits and x the lower 14: an ending at x 100 is stored as 0x4064.
    // An x of 16384 or more would spill into the type.
    Put16(r, m.type << 14 | m.x);
    Put16(r, m.y);
    // An ANSI angle counts steps of two degrees. Angle 200 is 281 degrees after truncation and is
    // stored as 140; the largest angle, 255, gives 179, so the conversion stays within the
    // format's range.
    r.push_back(uint8_t(iso ? m.angle : (m.angle * 360 / 256) / 2));
    r.push_back(uint8_t(m.quality));
  }
  // The length of the extended data is written even when there is none, so a record ends with at
  // least these two bytes.
  Put16(r, int(layout.extended.size()));
  r.insert(r.end(), layout.extended.begin(), layout.extended.end());
  // The total is known only now, so the zeros written as a placeholder are filled in last. For ISO
  // the two upper bytes of the four stay zero, which limits these records to 65535 bytes.
  const size_t n = r.size();
  if (iso) {
    r[10] = uint8_t(n >> 8);
    r[11] = uint8_t(n);
  } else {
    r[8] = uint8_t(n >> 8);
    r[9] = uint8_t(n);
  }
  return r;
}

// A deterministic finger: minutiae spread over an oval with directions that
// follow a smooth flow, as in a real print.
std::vector<Minutia> Finger(uint32_t seed, int count = 40) {
  // Draws points until enough are accepted. A point is rejected outside the oval or closer than 14
  // pixels to an earlier one, so a count too large for that space would never be reached and the
  // loop would not end.
  std::vector<Minutia> out;
  uint32_t s = seed * 2654435761u + 12345u;
  auto next = [&s](int range) {
    s = s * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after few steps, so the lowest eight are left
    // out of the result.
    return int((s >> 8) % uint32_t(range));
  };
  while (int(out.size()) < count) {
    const int x = 80 + next(240);
    const int y = 60 + next(280);
    const int dx = x - 200, dy = y - 200;
    if (dx * dx * 4 + dy * dy * 3 > 140 * 140 * 4) continue;
    bool near = false;
    for (const Minutia& m : out) near |= (m.x - x) * (m.x - x) + (m.y - y) * (m.y - y) < 14 * 14;
    if (near) continue;
    // The angle grows with x + y, plus noise of 0 to 23 and an offset from the seed. Seed 3 adds
    // 51 and seed 4 adds 68; seeds seven apart share an offset and differ in positions and noise.
    const int angle = ((x + y) / 4 + next(24) + (seed % 7) * 17) & 255;
    // Values inside braces are evaluated left to right, so the type is drawn before the quality on
    // any compiler. The order of the draws is part of the fixture: changing it changes the fingers
    // and the pinned scores.
    out.push_back({x, y, angle, 1 + next(2), 40 + next(60)});
  }
  return out;
}

// The same minutiae turned by `turn` binary degrees around (200, 200),
// shifted, and each moved by up to `jitter` pixels.
std::vector<Minutia> Moved(const std::vector<Minutia>& in, int turn, int shift_x, int shift_y,
                           int jitter, uint32_t seed) {
  std::vector<Minutia> out;
  uint32_t s = seed;
  for (const Minutia& m : in) {
    // The generator advances before the bounds test below, so dropping one minutia does not change
    // the jitter of those after it.
    s = s * 1103515245u + 12345u;
    // With jitter 2 the remainder runs over 0..4 and the shift over -2..2. The test for zero keeps
    // an unjittered copy exact.
    const int jx = jitter ? int((s >> 8) % uint32_t(2 * jitter + 1)) - jitter : 0;
    const int jy = jitter ? int((s >> 16) % uint32_t(2 * jitter + 1)) - jitter : 0;
    // Integer sines (1/16384), so that the fixture is the same on every platform.
    const int c = zentrova::records::Cosine(turn), sn = zentrova::records::Sine(turn);
    const int dx = m.x - 200, dy = m.y - 200;
    // Adding 8192, half of 16384, rounds to the nearest pixel before the shift divides. A turn of
    // 64, a quarter circle, takes (210, 200) to (200, 190), so positions turn counter-clockwise on
    // the screen.
    const int x = 200 + ((dx * c + dy * sn + 8192) >> 14) + shift_x + jx;
    const int y = 200 + ((dy * c - dx * sn + 8192) >> 14) + shift_y + jy;
    // A minutia that leaves the 400 x 400 image would make the record invalid, so it is dropped
    // and the result can be shorter than the input.
    if (x < 0 || y < 0 || x >= 400 || y >= 400) continue;
    // The mask wraps both ways: angle 250 turned by 20 gives 14, and angle 3 turned by -7 gives
    // 252.
    out.push_back({x, y, (m.angle + turn) & 255, m.type, m.quality});
  }
  return out;
}

// For records that are expected to be valid. The score starts at a value no test expects, so a
// failed comparison shows both here and in the caller's check.
int32_t Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int32_t score = -12345;
  const int32_t result =
      CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &score);
  EXPECT_EQ(result, ZENTROVA_OK);
  return score;
}

std::vector<uint8_t> IsoRecord(const std::vector<Minutia>& minutiae) {
  RecordLayout layout;
  layout.minutiae = minutiae;
  return Write(layout);
}

TEST(CompareRecords, MalformedRecordsGiveTheirCodeAndWriteNothing) {
  const std::vector<Minutia> finger = Finger(1, 20);
  const std::vector<uint8_t> good = IsoRecord(finger);
  // The layout is taken by value, so a change stays within its own case and base remains the valid
  // finger for the next one.
  auto edit = [](RecordLayout layout, auto change) {
    change(layout);
    return Write(layout);
  };
  RecordLayout base;
  base.minutiae = finger;
  std::vector<uint8_t> bad_magic = good;
  bad_magic[1] = 'X';
  std::vector<uint8_t> bad_version = good;
  bad_version[5] = '3';
  std::vector<uint8_t> long_field = good;
  // The good record has 28 header bytes, 20 minutiae of 6 bytes and 2 bytes for the extended
  // length, 150 in all. The flipped bit makes the field say 151.
  long_field[11] ^= 1;
  // Both the buffer and its length field are set to 40, so the length check passes and the reader
  // has to notice that 20 minutiae do not fit in the 12 bytes after the headers.
  std::vector<uint8_t> cut = good;  // the length field agrees, the minutiae run past the end
  cut.resize(40);
  cut[10] = 0;
  cut[11] = 40;
  std::vector<uint8_t> trailing = good;  // a byte after the extended data
  trailing.push_back(0);
  // The length field goes up from 150 to 151 with the buffer, without a carry into the byte
  // before. The extra byte is then covered by the record length but belongs to no block.
  trailing[11] = uint8_t(trailing[11] + 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"too short", {'F', 'M'}, ZENTROVA_RECORD_BAD_MAGIC},
      {"magic", bad_magic, ZENTROVA_RECORD_BAD_MAGIC},
      {"version", bad_version, ZENTROVA_RECORD_BAD_MAGIC},
      {"length field", long_field, ZENTROVA_RECORD_BAD_LENGTH},
      {"cut short", cut, ZENTROVA_RECORD_TRUNCATED},
      {"data after the view", trailing, ZENTROVA_RECORD_BAD_LENGTH},
      {"two views", edit(base, [](RecordLayout& s) { s.views = 2; }), ZENTROVA_RECORD_FINGER_VIEWS},
      {"no views", edit(base, [](RecordLayout& s) { s.views = 0; }), ZENTROVA_RECORD_FINGER_VIEWS},
      {"resolution 0", edit(base, [](RecordLayout& s) { s.resolution = 0; }),
       ZENTROVA_RECORD_RESOLUTION},
      {"resolution 2000 dpi", edit(base, [](RecordLayout& s) { s.resolution = 788; }),
       ZENTROVA_RECORD_RESOLUTION},
      {"reserved type", edit(base, [](RecordLayout& s) { s.minutiae[3].type = 3; }),
       ZENTROVA_RECORD_BAD_FIELD},
      {"x outside", edit(base, [](RecordLayout& s) { s.minutiae[0].x = 400; }),
       ZENTROVA_RECORD_BAD_FIELD},
      {"y outside", edit(base, [](RecordLayout& s) { s.height = 100; }), ZENTROVA_RECORD_BAD_FIELD},
      {"quality 101", edit(base, [](RecordLayout& s) { s.minutiae[5].quality = 101; }),
       ZENTROVA_RECORD_BAD_FIELD},
      {"image above 4096", edit(base, [](RecordLayout& s) { s.width = 5000; }),
       ZENTROVA_RECORD_BAD_FIELD},
      {"area past the block",
       edit(base,
            [](RecordLayout& s) {
              // The area announces nine data bytes and one follows, while the block's own length
              // of five is correct.
              s.extended = {0x00, 0x02, 0x00, 0x09, 0x00};
            }),
       ZENTROVA_RECORD_TRUNCATED},
  };
  for (const Case& c : cases) {
    // The malformed record is passed on either side, since the error code must not depend on which
    // argument it is.
    for (bool first : {true, false}) {
      int32_t score = -12345;
      const std::vector<uint8_t>& a = first ? c.record : good;
      const std::vector<uint8_t>& b = first ? good : c.record;
      EXPECT_EQ(CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &score),
                c.code)
          << c.what;
      // The unchanged start value shows that an error writes nothing, not even a zero that could
      // be taken for a score.
      EXPECT_EQ(score, -12345) << c.what;
    }
  }
  // An ANSI angle above 179 (two-degree units).
  RecordLayout ansi = base;
  ansi.standard = Standard::kAnsi;
  std::vector<uint8_t> ansi_bad = Write(ansi);
  ansi_bad[32 + 4] = 180;  // the first minutia's angle
  int32_t score = -12345;
  EXPECT_EQ(CompareRecords(ansi_bad.data(), int32_t(ansi_bad.size()), good.data(),
                           int32_t(good.size()), &score),
            ZENTROVA_RECORD_BAD_FIELD);
  // Null pointers and negative lengths.
  EXPECT_EQ(CompareRecords(nullptr, 0, good.data(), int32_t(good.size()), &score),
            ZENTROVA_INVALID);
  EXPECT_EQ(CompareRecords(good.data(), int32_t(good.size()), nullptr, 0, &score),
            ZENTROVA_INVALID);
  EXPECT_EQ(CompareRecords(good.data(), -1, good.data(), int32_t(good.size()), &score),
            ZENTROVA_INVALID);
  EXPECT_EQ(
      CompareRecords(good.data(), int32_t(good.size()), good.data(), int32_t(good.size()), nullptr),
      ZENTROVA_INVALID);
  // One score variable serves the calls since it was set, so this single check covers the failures
  // with null pointers and the negative length as well.
  EXPECT_EQ(score, -12345);
}

TEST(CompareRecords, ForeignAreasAndAnsiRecordsAreRead) {
  const std::vector<Minutia> finger = Finger(2);
  RecordLayout layout;
  layout.minutiae = finger;
  const std::vector<uint8_t> plain = Write(layout);
  // A ridge count area and another vendor's area are skipped.
  layout.extended = {0x00, 0x01, 0x00, 0x03, 0x01, 0x02, 0x03, 0x7F, 0x01, 0x00, 0x01, 0xAA};
  const std::vector<uint8_t> with_areas = Write(layout);
  // Equal to the plain record's score against itself, not merely close: skipped areas must have no
  // influence on the result.
  EXPECT_EQ(Compare(plain, with_areas), Compare(plain, plain));
  // ANSI angles come in two-degree units: the same finger, nearly the same score.
  RecordLayout ansi;
  ansi.standard = Standard::kAnsi;
  ansi.minutiae = finger;
  const std::vector<uint8_t> ansi_record = Write(ansi);
  // Storing an angle in two-degree units loses less than two degrees, so the score may differ from
  // that of the plain record and is held to a threshold instead.
  EXPECT_GE(Compare(plain, ansi_record), ZENTROVA_RECORD_SCORE_FMR_1E5);
}

TEST(CompareRecords, ScoreIsSymmetricAndSeesThroughTurnsShiftsAndResolution) {
  const std::vector<Minutia> finger = Finger(3);
  const std::vector<uint8_t> original = IsoRecord(finger);
  // The copy is turned by 20 of 256 steps, about 28 degrees, shifted by (15, -10) and jittered by
  // up to 2 pixels. The jitter keeps the two records from being exact transforms of one another.
  const std::vector<uint8_t> turned = IsoRecord(Moved(finger, 20, 15, -10, 2, 7));
  const std::vector<uint8_t> other = IsoRecord(Finger(4));
  const int32_t self = Compare(original, original);
  const int32_t genuine = Compare(original, turned);
  const int32_t impostor = Compare(original, other);
  // Swapping the arguments must give the identical score for a matching and for a non-matching
  // pair.
  EXPECT_EQ(genuine, Compare(turned, original));
  EXPECT_EQ(impostor, Compare(other, original));
  EXPECT_GE(self, genuine);
  EXPECT_GE(genuine, ZENTROVA_RECORD_SCORE_FMR_1E5);
  EXPECT_LT(impostor, ZENTROVA_RECORD_SCORE_FMR_1E3);
  EXPECT_GE(impostor, 0);

  // The same minutiae at 1000 dpi (positions doubled) compare exactly as
  // at 500 dpi.
  RecordLayout fine;
  fine.width = 800;
  fine.height = 800;
  // Twice the 197 of the ordinary layout, so the doubled positions scale back without a remainder.
  // The image size doubles too, or the larger positions would lie outside it.
  fine.resolution = 394;
  for (Minutia m : finger) {
    m.x *= 2;
    m.y *= 2;
    fine.minutiae.push_back(m);
  }
  EXPECT_EQ(Compare(Write(fine), turned), genuine);

  // A record without minutiae compares with score 0.
  const std::vector<uint8_t> empty = IsoRecord({});
  EXPECT_EQ(Compare(empty, original), 0);
  EXPECT_EQ(Compare(empty, empty), 0);
}

TEST(CompareRecords, SymmetricOnRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  std::vector<std::vector<uint8_t>> records;
  for (int finger = 101; finger <= 110; ++finger) {
    for (int impression = 1; impression <= 4; ++impression) {
      const std::string name = std::to_string(finger) + "_" + std::to_string(impression);
      const auto image = zentrova_test::LoadPrint("FVC2002_DB1_B", name);
      ASSERT_TRUE(image) << name;
      std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
      int32_t length = 0;
      // A print that gives no record is left out here because symmetry can be tested on the
      // others. The check after the loops requires at least 30 of the 40.
      if (ExtractRecord(image->pixels.data(), image->width, image->height, 500, record.data(),
                        int32_t(record.size()), &length) != ZENTROVA_OK)
        continue;
      // The buffer was allocated for the largest record. It is cut to the length written because
      // Compare passes the vector's size as the record's length.
      record.resize(size_t(length));
      records.push_back(std::move(record));
    }
  }
  ASSERT_GE(records.size(), 30u);
  int spread = 0;
  for (size_t a = 0; a < records.size(); ++a) {
    for (size_t b = a + 1; b < records.size(); ++b) {
      const int32_t ab = Compare(records[a], records[b]);
      ASSERT_EQ(ab, Compare(records[b], records[a])) << a << " " << b;
      spread = std::max(spread, ab);
    }
  }
  // Symmetry would hold trivially if all scores were zero, so at least one pair has to score like
  // a true match.
  EXPECT_GT(spread, ZENTROVA_RECORD_SCORE_FMR_1E5);
}

// A gallery of fingers, each twice (turned and jittered), with one record
// repeated so that two entries tie.
struct Gallery {
  // Finger f sits at indices 2f and 2f + 1, and index 60 is a byte-for-byte copy of index 4.
  // Searches report positions in the gallery, and this order lets a test look up the record behind
  // one.
  std::vector<std::vector<uint8_t>> records;
  ZentrovaRecordGallery* gallery = CreateRecordGallery();
  Gallery() {
    for (uint32_t f = 0; f < 30; ++f) {
      const std::vector<Minutia> finger = Finger(100 + f);
      records.push_back(IsoRecord(Moved(finger, int(f % 5) * 6, 0, 0, 1, f)));
      records.push_back(IsoRecord(Moved(finger, -int(f % 3) * 7, 9, -4, 2, f + 50)));
    }
    records.push_back(records[4]);
    // The gallery numbers entries in the order they are added, so its indices agree with those of
    // the vector.
    for (size_t k = 0; k < records.size(); ++k)
      EXPECT_EQ(AddRecordToGallery(gallery, records[k].data(), int32_t(records[k].size())),
                int32_t(k));
  }
  // The fixture owns the gallery, so it is released even when a failed assertion leaves a test
  // early.
  ~Gallery() { DestroyRecordGallery(gallery); }
};

TEST(RecordSearch, RankedListIsTheSameOnAnyNumberOfThreads) {
  Gallery g;
  ASSERT_EQ(RecordGallerySize(g.gallery), 61);
  const std::vector<uint8_t>& probe = g.records[4];
  std::vector<std::vector<int32_t>> lists;
  for (int threads : {1, 3, 8}) {
    ZentrovaSearch* search = CreateSearch(threads);
    ASSERT_NE(search, nullptr);
    // Room for all 61 entries: a minimum score of 0 and a top of 61 must list the whole gallery.
    std::vector<int32_t> indices(61, -1), scores(61, -1);
    int32_t found = -1;
    ASSERT_EQ(IdentifyRecordWith(search, probe.data(), int32_t(probe.size()), g.gallery, 0, 61,
                                 indices.data(), scores.data(), &found),
              ZENTROVA_OK);
    ASSERT_EQ(found, 61);
    // Best first, ties by gallery index; every score is CompareRecords'.
    for (int k = 0; k < found; ++k) {
      // The ranked search has to give the same score as a direct comparison, not an approximation
      // of it.
      EXPECT_EQ(scores[size_t(k)], Compare(probe, g.records[size_t(indices[size_t(k)])]));
      if (k == 0) continue;
      EXPECT_GE(scores[size_t(k - 1)], scores[size_t(k)]);
      if (scores[size_t(k - 1)] == scores[size_t(k)]) {
        EXPECT_LT(indices[size_t(k - 1)], indices[size_t(k)]);
      }
    }
    // Entries 4 and 60 hold the same bytes and so the same score; the lower index comes first.
    // Entry 5 is the same finger under another turn, shift and jitter.
    EXPECT_EQ(indices[0], 4);  // itself, and its copy at 60 tie
    EXPECT_EQ(indices[1], 60);
    EXPECT_EQ(indices[2], 5);  // the other impression of the finger
    // The scores are appended behind the indices so that one comparison after the loop covers
    // both. The first 61 values of a stored list are therefore the indices.
    indices.insert(indices.end(), scores.begin(), scores.end());
    lists.push_back(indices);

    // The threshold and top cut the same list.
    std::vector<int32_t> top3(3, -1);
    // The scores pointer is null here, as a caller may want the indices alone. The three entries
    // of the probe's finger must all reach the threshold.
    ASSERT_EQ(IdentifyRecordWith(search, probe.data(), int32_t(probe.size()), g.gallery,
                                 ZENTROVA_RECORD_SCORE_FMR_1E4, 3, top3.data(), nullptr, &found),
              ZENTROVA_OK);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(top3, std::vector<int32_t>(lists.back().begin(), lists.back().begin() + 3));
    // No score reaches this minimum. An empty result is a success with a count of 0, not an error.
    ASSERT_EQ(IdentifyRecordWith(search, probe.data(), int32_t(probe.size()), g.gallery, 100000, 3,
                                 top3.data(), nullptr, &found),
              ZENTROVA_OK);
    EXPECT_EQ(found, 0);
    DestroySearch(search);
  }
  EXPECT_EQ(lists[0], lists[1]);
  EXPECT_EQ(lists[0], lists[2]);
}

TEST(RecordSearch, BadArgumentsAndMalformedProbe) {
  Gallery g;
  ZentrovaSearch* search = CreateSearch(2);
  const std::vector<uint8_t>& probe = g.records[0];
  // Both outputs start at -7, which is no valid index or count, so any write by one of the failing
  // calls shows in the checks at the end.
  std::vector<int32_t> indices(4, -7);
  int32_t found = -7;
  EXPECT_EQ(IdentifyRecordWith(nullptr, probe.data(), int32_t(probe.size()), g.gallery, 0, 4,
                               indices.data(), nullptr, &found),
            ZENTROVA_INVALID);
  EXPECT_EQ(IdentifyRecordWith(search, probe.data(), int32_t(probe.size()), nullptr, 0, 4,
                               indices.data(), nullptr, &found),
            ZENTROVA_INVALID);
  EXPECT_EQ(IdentifyRecordWith(search, probe.data(), int32_t(probe.size()), g.gallery, 0, -1,
                               indices.data(), nullptr, &found),
            ZENTROVA_INVALID);
  // The letters are right but the version digits are not, which gives the same code as wrong
  // letters. The remaining four bytes are zero.
  const uint8_t junk[12] = {'F', 'M', 'R', 0, ' ', '2', '1', 0};
  EXPECT_EQ(IdentifyRecordWith(search, junk, 12, g.gallery, 0, 4, indices.data(), nullptr, &found),
            ZENTROVA_RECORD_BAD_MAGIC);
  EXPECT_EQ(AddRecordToGallery(g.gallery, junk, 12), ZENTROVA_RECORD_BAD_MAGIC);
  EXPECT_EQ(AddRecordToGallery(nullptr, probe.data(), int32_t(probe.size())), ZENTROVA_INVALID);
  // The refused record must not take up an index, since later entries would then no longer match
  // the caller's numbering.
  EXPECT_EQ(RecordGallerySize(g.gallery), 61);
  EXPECT_EQ(RecordGallerySize(nullptr), 0);
  EXPECT_EQ(found, -7);
  EXPECT_EQ(indices, std::vector<int32_t>(4, -7));
  DestroySearch(search);
}

// What Collect receives through its user pointer, both its settings and what it gathers. A
// negative stop_after lets the search run to the end, and a null search turns the nested calls
// off.
struct Reports {
  std::vector<std::array<int32_t, 3>> pairs;
  int64_t last_done = -1;
  int64_t total = -1;
  int stop_after = -1;
  ZentrovaSearch* search = nullptr;
  const ZentrovaRecordGallery* gallery = nullptr;
  std::vector<uint8_t> probe;
  int32_t nested_identify = 0;
  int32_t nested_duplicates = 0;
};

int32_t ZENTROVA_CALL Collect(void* user, int32_t first, int32_t second, int32_t score,
                              int64_t done, int64_t total) {
  Reports& r = *static_cast<Reports*>(user);
  r.total = total;
  // Progress may repeat a value but must not go back, even when several threads do the comparing.
  EXPECT_GE(done, r.last_done);
  r.last_done = done;
  // A call with a negative first index reports progress alone and carries no pair to store.
  if (first < 0) return 0;
  r.pairs.push_back({first, second, score});
  // Calls the search from inside its own callback, where both calls must be refused at once. The
  // results are stored rather than checked here, so the test can verify them after the outer
  // search has returned.
  if (r.search != nullptr) {
    int32_t found = 0, index = 0;
    r.nested_identify = IdentifyRecordWith(r.search, r.probe.data(), int32_t(r.probe.size()),
                                           r.gallery, 0, 1, &index, nullptr, &found);
    r.nested_duplicates = FindRecordDuplicatesWith(r.search, r.gallery, 0, Collect, user);
  }
  // A nonzero result asks the search to stop. With stop_after 2 the first pair returns 0 and the
  // second returns 1.
  return r.stop_after >= 0 && int(r.pairs.size()) >= r.stop_after ? 1 : 0;
}

TEST(RecordSearch, DuplicatesAreTheSameInOrderOnAnyNumberOfThreads) {
  Gallery g;
  std::vector<std::vector<std::array<int32_t, 3>>> runs;
  for (int threads : {1, 4, 8}) {
    ZentrovaSearch* search = CreateSearch(threads);
    Reports r;
    ASSERT_EQ(
        FindRecordDuplicatesWith(search, g.gallery, ZENTROVA_RECORD_SCORE_FMR_1E4, Collect, &r),
        ZENTROVA_OK);
    // Each of the 61 entries is compared once with those after it, 1830 pairs. Progress has to
    // reach that total even though few pairs are reported.
    EXPECT_EQ(r.total, 61 * 60 / 2);
    EXPECT_EQ(r.last_done, r.total);
    // Pairs arrive ordered by first index and then by second, although threads may finish their
    // work in another order.
    EXPECT_TRUE(std::is_sorted(r.pairs.begin(), r.pairs.end()));
    for (const auto& p : r.pairs)
      EXPECT_EQ(p[2], Compare(g.records[size_t(p[0])], g.records[size_t(p[1])]));
    runs.push_back(r.pairs);
    DestroySearch(search);
  }
  // Every finger's two impressions, and the repeated record with both of its finger's.
  EXPECT_GE(runs[0].size(), 30u);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);

  // A callback that stops the search, and calls from inside it.
  ZentrovaSearch* search = CreateSearch(4);
  Reports stop;
  stop.stop_after = 2;
  stop.search = search;
  stop.gallery = g.gallery;
  stop.probe = g.records[0];
  EXPECT_EQ(
      FindRecordDuplicatesWith(search, g.gallery, ZENTROVA_RECORD_SCORE_FMR_1E4, Collect, &stop),
      0);
  // Exactly two: once the callback has asked to stop, no further pair may be delivered, even if
  // other threads have already found one.
  EXPECT_EQ(stop.pairs.size(), 2u);
  EXPECT_EQ(stop.nested_identify, ZENTROVA_SEARCH_BUSY);
  EXPECT_EQ(stop.nested_duplicates, ZENTROVA_SEARCH_BUSY);
  EXPECT_EQ(FindRecordDuplicatesWith(search, g.gallery, 0, nullptr, nullptr), ZENTROVA_INVALID);
  DestroySearch(search);
}

}  // namespace

namespace {

// FNV-1a over 32-bit values.
uint64_t Digest(const std::vector<int32_t>& values) {
  uint64_t h = 1469598103934665603ull;
  // Bytes are taken from the value by shifting, lowest first, and not from memory, so the digest
  // does not depend on the byte order of the machine.
  for (const int32_t v : values)
    for (int b = 0; b < 4; ++b) h = (h ^ ((uint32_t(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
  return h;
}

// The scores of every pair of a set of records, in pair order.
std::vector<int32_t> AllPairScores(const std::vector<std::vector<uint8_t>>& records) {
  // The order of the pairs matters because the digest depends on it: for three records it is (0,
  // 1), (0, 2), (1, 2). A set of n records gives n(n - 1) / 2 scores.
  std::vector<int32_t> scores;
  for (size_t a = 0; a < records.size(); ++a)
    for (size_t b = a + 1; b < records.size(); ++b)
      scores.push_back(Compare(records[a], records[b]));
  return scores;
}

// Every build, on every platform and instruction set (the 32-bit DLL
// included), gives these scores: fingers built in code, and the records of
// the real prints' 280 x 320 crops.
TEST(CompareRecords, PinnedScores) {
  std::vector<std::vector<uint8_t>> records;
  for (uint32_t f = 0; f < 12; ++f) {
    const std::vector<Minutia> finger = Finger(200 + f);
    records.push_back(IsoRecord(finger));
    // The turns run from -15 to 18 in steps of 3, so the pinned scores cover both directions. The
    // 24 records give 276 scores.
    records.push_back(IsoRecord(Moved(finger, int(f) * 3 - 15, 7, -5, 2, f)));
  }
  const std::vector<int32_t> scores = AllPairScores(records);
  // The digest covers the fixture as well as the matcher: a change to Finger, Moved or Write
  // alters it even when the matcher is untouched. It tells that some score differs, not which one.
  EXPECT_EQ(Digest(scores), 16823294312288160359ull) << "scores changed";
}

TEST(CompareRecords, PinnedScoresOnRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  std::vector<std::vector<uint8_t>> records;
  for (const char* set : zentrova_test::kDataSets) {
    for (int finger = 101; finger <= 105; ++finger) {
      for (int impression = 1; impression <= 3; ++impression) {
        const auto image = zentrova_test::LoadPrint(
            set, std::to_string(finger) + "_" + std::to_string(impression));
        ASSERT_TRUE(image);
        std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
        int32_t length = 0;
        // Extraction has to succeed for each print here. Leaving one out would remove its pairs
        // from the sequence and change the digest for a reason other than the scores.
        ASSERT_EQ(ExtractRecord(image->pixels.data(), image->width, image->height, 500,
                                record.data(), int32_t(record.size()), &length),
                  ZENTROVA_OK);
        record.resize(size_t(length));
        records.push_back(std::move(record));
      }
    }
  }
  const std::vector<int32_t> scores = AllPairScores(records);
  // These records come from ExtractRecord, so a change in extraction moves this digest while the
  // one over the built fingers stays the same. Comparing the two results helps to tell which side
  // changed.
  EXPECT_EQ(Digest(scores), 14757781941614023779ull) << "scores changed";
}

}  // namespace
