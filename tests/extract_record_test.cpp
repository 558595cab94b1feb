// Whole-finger records: the exact records of the bundled samples, the
// record's layout, the codes of malformed images and arguments with nothing
// written, the parts of the extraction that the record adds (minutia
// quality, distance to the background, the choice of the best minutiae)
// and the working memory at the sizes the call accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "extract/record/background_distance.h"
#include "extract/minutiae/detect_minutiae.h"
#include "extract/record/minutia_quality.h"
#include "extract/record/short_ending_directions.h"
#include "extract/record/whole_finger.h"
#include "image/orientation_codes.h"
#include "golden_records.h"
#include "interop/finger_record.h"
#include "skeleton_drawing.h"
#include "test_support.h"
#include "zentrova/record.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Extracted {
  int result = 0;
  int32_t length = -7;
  Bytes record;
};

Extracted Extract(const Bytes& image, int width, int height, int dpi) {
  Extracted e;
  e.record.assign(ZENTROVA_RECORD_MAX_SIZE, 0xA5);
  e.result = ExtractRecord(image.data(), width, height, dpi, e.record.data(),
                           int32_t(e.record.size()), &e.length);
  if (e.result == ZENTROVA_OK) e.record.resize(size_t(e.length));
  return e;
}

std::string HexLines(const Bytes& bytes) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char text[4];
    std::snprintf(text, sizeof text, "%02x", bytes[i]);
    out << text << ((i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ");
  }
  return out.str();
}

int Big16(const Bytes& b, size_t at) {
  return b[at] << 8 | b[at + 1];
}

zentrova_io::GrayImage Sample(const char* name) {
  const auto image =
      zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/" + name + ".pgm");
  if (!image) ADD_FAILURE() << "sample " << name << " not found";
  return image.value_or(zentrova_io::GrayImage{});
}

// The sample in the middle of a white canvas.
Bytes OnCanvas(const zentrova_io::GrayImage& image, int width, int height, int left, int top) {
  Bytes canvas(size_t(width) * size_t(height), 255);
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.begin() + ptrdiff_t(y) * image.width, image.width,
                canvas.begin() + ptrdiff_t(y + top) * width + left);
  return canvas;
}

// The records of three samples as they are and of one resampled from 400
// dpi, byte for byte (the 32-bit DLL is checked against the same files in
// tests/win32/dll_record_test.cpp). A failure prints the record now, for a
// deliberate update of the golden file.
TEST(ExtractRecordGolden, SamplePrints) {
  for (const auto& c : zentrova_test::kGoldenRecords) {
    SCOPED_TRACE(c.file);
    const zentrova_io::GrayImage image = Sample(c.sample);
    const auto golden = zentrova_test::ReadGoldenRecord(std::string(ZENTROVA_SOURCE_DIR) +
                                                        "/tests/golden/" + c.file);
    ASSERT_TRUE(golden);
    const Extracted e = Extract(image.pixels, image.width, image.height, c.dpi);
    ASSERT_EQ(e.result, ZENTROVA_OK);
    EXPECT_TRUE(e.record == *golden) << "the record now:\n" << HexLines(e.record);
  }
}

// Header fields, the length, and every minutia inside the image with a
// type and quality the standard allows; the image's own size, resampled.
TEST(ExtractRecord, RecordLayout) {
  const zentrova_io::GrayImage image = Sample("finger1_2");
  for (const int dpi : {500, 400, 600}) {
    SCOPED_TRACE(dpi);
    const Extracted e = Extract(image.pixels, image.width, image.height, dpi);
    ASSERT_EQ(e.result, ZENTROVA_OK);
    const Bytes& r = e.record;
    const int width = (image.width * 500 + dpi / 2) / dpi;
    const int height = (image.height * 500 + dpi / 2) / dpi;
    ASSERT_GE(r.size(), 30u);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 8), std::string("FMR\0 20\0", 8));
    EXPECT_EQ(uint32_t(Big16(r, 8)) << 16 | uint32_t(Big16(r, 10)), r.size());
    EXPECT_EQ(Big16(r, 14), width);
    EXPECT_EQ(Big16(r, 16), height);
    EXPECT_EQ(Big16(r, 18), 197);
    EXPECT_EQ(Big16(r, 20), 197);
    EXPECT_EQ(r[22], 1);  // one finger view
    const int count = r[27];
    EXPECT_GE(count, 6);
    EXPECT_GE(r[26], 10);  // finger quality
    ASSERT_EQ(r.size(), size_t(24 + 4 + 6 * count + 2));
    int previous_y = -1;
    for (int i = 0; i < count; ++i) {
      const size_t at = 28 + 6 * size_t(i);
      const int type = r[at] >> 6;
      const int x = Big16(r, at) & 0x3FFF;
      const int y = Big16(r, at + 2) & 0x3FFF;
      EXPECT_TRUE(type == 1 || type == 2) << i;
      EXPECT_LT(x, width);
      EXPECT_LT(y, height);
      EXPECT_GE(y, previous_y) << "minutiae in scan order";
      previous_y = y;
      EXPECT_GE(r[at + 5], 1);
      EXPECT_LE(r[at + 5], 100);
    }
    EXPECT_EQ(Big16(r, r.size() - 2), 0);  // no extended data
  }
}

// The finger of a print in a corner of a large white image is found where
// it lies: about as many minutiae as alone, every one on the print.
TEST(ExtractRecord, FingerOfALargeImage) {
  const zentrova_io::GrayImage image = Sample("finger3_1");
  const Extracted alone = Extract(image.pixels, image.width, image.height, 500);
  ASSERT_EQ(alone.result, ZENTROVA_OK);
  const int side = zentrova::kMaxRecordSide;
  const int left = 1500, top = 1200;
  const Extracted large = Extract(OnCanvas(image, side, side, left, top), side, side, 500);
  ASSERT_EQ(large.result, ZENTROVA_OK);
  EXPECT_EQ(Big16(large.record, 14), side);
  const int count = large.record[27];
  EXPECT_NEAR(count, alone.record[27], 3);
  for (int i = 0; i < count; ++i) {
    const size_t at = 28 + 6 * size_t(i);
    const int x = Big16(large.record, at) & 0x3FFF;
    const int y = Big16(large.record, at + 2) & 0x3FFF;
    EXPECT_TRUE(x >= left && x < left + image.width && y >= top && y < top + image.height)
        << x << ", " << y;
  }
}

// Malformed images and arguments: each code, and neither the record nor the
// length touched; a buffer too small gets the size it needs and no byte.
TEST(ExtractRecord, MalformedArgumentsWriteNothing) {
  const zentrova_io::GrayImage sample = Sample("finger1_1");
  const Bytes& pixels = sample.pixels;
  const Bytes big(size_t(2048) * 2048, 255);
  const int w = sample.width, h = sample.height;
  Bytes buffer(ZENTROVA_RECORD_MAX_SIZE);
  int32_t length = 0;
  const struct {
    const char* what;
    const uint8_t* image;
    int width, height, dpi;
    bool record;  // pass the buffer
    int capacity;
    bool length;  // pass &length
    int expected;
  } cases[] = {
      {"null image", nullptr, w, h, 500, true, 1560, true, ZENTROVA_INVALID},
      {"null length", pixels.data(), w, h, 500, true, 1560, false, ZENTROVA_INVALID},
      {"negative capacity", pixels.data(), w, h, 500, true, -1, true, ZENTROVA_INVALID},
      {"null record with room", pixels.data(), w, h, 500, false, 1560, true, ZENTROVA_INVALID},
      {"zero width", pixels.data(), 0, h, 500, true, 1560, true, ZENTROVA_EXTRACT_BAD_SIZE},
      {"negative height", pixels.data(), w, -320, 500, true, 1560, true,
       ZENTROVA_EXTRACT_BAD_SIZE},
      {"width above 2048", big.data(), 2049, 100, 500, true, 1560, true,
       ZENTROVA_EXTRACT_BAD_SIZE},
      {"resampled above 2048", big.data(), 2048, 2048, 499, true, 1560, true,
       ZENTROVA_EXTRACT_BAD_SIZE},
      {"resampled far above 2048", big.data(), 2048, 2048, 100, true, 1560, true,
       ZENTROVA_EXTRACT_BAD_SIZE},
      {"dpi below 50", pixels.data(), w, h, 49, true, 1560, true,
       ZENTROVA_EXTRACT_BAD_RESOLUTION},
      {"dpi above 10000", pixels.data(), w, h, 10001, true, 1560, true,
       ZENTROVA_EXTRACT_BAD_RESOLUTION},
      {"zero dpi", pixels.data(), w, h, 0, true, 1560, true, ZENTROVA_EXTRACT_BAD_RESOLUTION},
      {"blank image", big.data(), 400, 400, 500, true, 1560, true, ZENTROVA_REJECTED},
      {"too small to hold a finger", pixels.data(), 63, 320, 500, true, 1560, true,
       ZENTROVA_REJECTED},
      {"shrunk below 64 by resampling", pixels.data(), w, h, 2300, true, 1560, true,
       ZENTROVA_REJECTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    length = -7;
    EXPECT_EQ(ExtractRecord(c.image, c.width, c.height, c.dpi, c.record ? buffer.data() : nullptr,
                            c.capacity, c.length ? &length : nullptr),
              c.expected);
    EXPECT_EQ(length, -7);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
  }

  const Extracted full = Extract(pixels, w, h, 500);
  ASSERT_EQ(full.result, ZENTROVA_OK);
  for (const int capacity : {0, full.length - 1}) {
    SCOPED_TRACE(capacity);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    length = -7;
    EXPECT_EQ(ExtractRecord(pixels.data(), w, h, 500, capacity == 0 ? nullptr : buffer.data(),
                            capacity, &length),
              ZENTROVA_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, full.length);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
  }
  // Exactly the size needed is enough, and the caller's image stays as it was.
  const Bytes before = pixels;
  buffer.assign(size_t(full.length), 0);
  EXPECT_EQ(ExtractRecord(pixels.data(), w, h, 500, buffer.data(), full.length, &length),
            ZENTROVA_OK);
  EXPECT_EQ(buffer, full.record);
  EXPECT_EQ(pixels, before);
}

// The reservation covers every stage at the smallest, a usual and the
// largest size, with print or without.
TEST(ExtractRecord, WorkspaceCoversEverySize) {
  const zentrova_io::GrayImage sample = Sample("finger2_3");
  const struct {
    int width, height;
    bool print;
  } cases[] = {{64, 64, false}, {64, 2048, false},      {2048, 64, false},
               {388, 374, true}, {2048, 2048, true},    {1000, 333, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Bytes pixels(size_t(c.width) * size_t(c.height), 255);
    if (c.print) pixels = OnCanvas(sample, c.width, c.height, c.width - 290, 0);
    auto workspace =
        zentrova::Workspace::Reserve(zentrova::WholeFingerWorkspaceBytes(c.width, c.height));
    ASSERT_TRUE(workspace);
    zentrova::FingerMinutiae finger;
    const int result =
        zentrova::ExtractWholeFinger(pixels.data(), c.width, c.height, finger, *workspace);
    EXPECT_EQ(result, c.print ? ZENTROVA_OK : ZENTROVA_REJECTED);
    EXPECT_FALSE(workspace->exhausted());
    EXPECT_LE(workspace->peak(), workspace->capacity());
  }
}

// Flow counts twice, clarity once, the border scales both down.
TEST(ExtractRecord, MinutiaQuality) {
  const struct {
    int deviation, anisotropy, distance, quality;
  } cases[] = {
      {0, 40, 24, 100},   // uniform flow, clear ridges, far inside
      {0, 63, 100, 100},  // clarity and distance capped
      {30, 40, 24, 80},   // (2 x 70 + 100) / 3
      {0, 0, 24, 66},     // no clarity
      {0, 40, 12, 50},    // halfway to the clear distance
      {255, 0, 24, 1},    // nothing left: at least 1
      {0, 40, 0, 1},      // on the border
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zentrova::MinutiaQuality(c.deviation, c.anisotropy, c.distance), c.quality)
        << c.deviation << " " << c.anisotropy << " " << c.distance;
  }
}

// Distances in pixels to the background and to the image's edge.
TEST(ExtractRecord, BackgroundDistance) {
  zentrova::RowImage orientation = zentrova_test::Filled(0, 40, 30);
  orientation.At(30, 15) |= zentrova::kBackgroundBit;
  zentrova::RowImage distance = zentrova_test::Filled(0, 40, 30);
  EXPECT_EQ(zentrova::BackgroundDistance(orientation, distance), 40 * 30 - 1);
  EXPECT_EQ(distance.At(30, 15), 0);
  EXPECT_EQ(distance.At(0, 0), 1);     // on the edge
  EXPECT_EQ(distance.At(25, 15), 5);   // five steps from the background pixel
  EXPECT_EQ(distance.At(34, 15), 4);
  EXPECT_EQ(distance.At(30, 10), 5);
  EXPECT_EQ(distance.At(33, 18), 4);   // three diagonal steps: 12 / 3
  EXPECT_EQ(distance.At(12, 15), 13);  // nearer the left edge than the background
}

// An ending whose ridge runs 10 steps or more before it ends again gets the
// direction away from the ridge; a shorter one, a bifurcation and an entry
// with a direction keep theirs; the skeleton is as it came.
TEST(ExtractRecord, ShortEndingDirections) {
  std::vector<std::string> rows(20, std::string(40, '.'));
  rows[5].replace(5, 14, 14, '#');   // 14 pixels: 13 steps
  rows[12].replace(5, 5, 5, '#');    // 5 pixels: 4 steps
  rows[16].replace(20, 14, 14, '#');
  zentrova::RowImage skeleton = zentrova_test::FromAscii(rows);
  zentrova::RowImage before = zentrova_test::FromAscii(rows);
  using zentrova_test::Minutia;
  zentrova::MinutiaList list;
  list.entries[0] = Minutia(5, 5, zentrova::kNoReliableDirection);
  list.entries[1] = Minutia(18, 5, zentrova::kNoReliableDirection);
  list.entries[2] = Minutia(5, 12, zentrova::kNoReliableDirection);
  list.entries[3] = Minutia(20, 16, zentrova::kNoReliableDirection, zentrova::kKindBifurcation);
  list.entries[4] = Minutia(33, 16, 77);
  list.count = 5;
  zentrova::ShortEndingDirections(list, skeleton);
  EXPECT_EQ(list.entries[0].direction, 180);  // the ridge runs right: the ending points left
  EXPECT_EQ(list.entries[1].direction, 0);
  EXPECT_EQ(list.entries[2].direction, zentrova::kNoReliableDirection);
  EXPECT_EQ(list.entries[3].direction, zentrova::kNoReliableDirection);
  EXPECT_EQ(list.entries[4].direction, 77);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(skeleton.At(x, y), before.At(x, y)) << x << ", " << y;
}

// More minutiae than a record holds: the best ones, earlier first among
// equals, in the order found.
TEST(ExtractRecord, KeepsTheBestMinutiae) {
  std::vector<zentrova::FingerMinutia> found(300);
  for (int i = 0; i < 300; ++i) {
    found[i].x = int16_t(i);
    found[i].quality = uint8_t(i % 3 == 0 ? 90 : i % 3 == 1 ? 50 : 20);
  }
  zentrova::FingerMinutiae finger;
  zentrova::KeepBestMinutiae(found.data(), 300, finger);
  ASSERT_EQ(finger.count, 255);
  // 100 of quality 90, 100 of 50, then the first 55 of quality 20.
  int kept_low = 0;
  for (int i = 0; i < finger.count; ++i) {
    if (i > 0) {
      EXPECT_LT(finger.minutiae[i - 1].x, finger.minutiae[i].x);
    }
    if (finger.minutiae[i].quality == 20) {
      ++kept_low;
      EXPECT_LE(finger.minutiae[i].x, 3 * 54 + 2);
    }
  }
  EXPECT_EQ(kept_low, 55);

  zentrova::KeepBestMinutiae(found.data(), 12, finger);
  ASSERT_EQ(finger.count, 12);
  EXPECT_EQ(finger.minutiae[11].x, 11);
}

}  // namespace
