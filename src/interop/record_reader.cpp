#include "interop/record_reader.h"

#include <cstring>

#include "interop/record_bytes.h"
#include "zentrova/interop.h"

namespace zentrova::records {
namespace {

constexpr uint8_t kMagic[8] = {'F', 'M', 'R', 0, ' ', '2', '0', 0};
constexpr int kResolution500Dpi = 197;  // pixels per centimetre
// Resolutions are taken from 250 to 1000 dpi; scaled to 500 dpi beyond
// that range a record's positions would say little.
constexpr int kLowestResolution = 98;
constexpr int kHighestResolution = 394;

// ISO announces its length in four bytes right after the magic; ANSI in two,
// or in four after two zero bytes. A length field that agrees with the bytes
// given tells the standard (the two cannot both agree: an ISO record's first
// two length bytes are zero, and an ANSI one's four-byte length starts two
// bytes later).
bool LooksIso(const uint8_t* record, int length) {
  if (length < 12) return false;
  const uint32_t declared = static_cast<uint32_t>(record[8]) << 24 |
                            static_cast<uint32_t>(record[9]) << 16 |
                            static_cast<uint32_t>(record[10]) << 8 | record[11];
  return declared == static_cast<uint32_t>(length);
}

int Scale(int value, int resolution) {
  return (value * kResolution500Dpi + resolution / 2) / resolution;
}

int AnsiToBinary(int units) {
  return (units * 512 + 180) / 360 % 256;
}

int SkipExtendedData(RecordReader& in, bool iso) {
  return ReadExtendedAreas(in, iso, [](int, RecordReader&) -> int { return ZENTROVA_OK; });
}

}  // namespace

int ReadRecord(const uint8_t* record, int length, RecordMinutiae& out) {
  if (length < static_cast<int>(sizeof kMagic) || std::memcmp(record, kMagic, sizeof kMagic) != 0)
    return ZENTROVA_RECORD_BAD_MAGIC;
  const bool iso = LooksIso(record, length);
  RecordReader in(record, length);
  in.Skip(sizeof kMagic);
  if (iso) {
    in.Skip(4);
  } else {
    int short_length = 0;
    uint32_t declared = 0;
    if (!in.Get16(short_length)) return ZENTROVA_RECORD_TRUNCATED;
    declared = static_cast<uint32_t>(short_length);
    if (short_length == 0 && !in.Get32(declared)) return ZENTROVA_RECORD_TRUNCATED;
    if (declared != static_cast<uint32_t>(length)) return ZENTROVA_RECORD_BAD_LENGTH;
    if (!in.Skip(4)) return ZENTROVA_RECORD_TRUNCATED;  // product identifier
  }
  int equipment = 0, width = 0, height = 0, x_resolution = 0, y_resolution = 0;
  int views = 0, reserved = 0;
  if (!in.Get16(equipment) || !in.Get16(width) || !in.Get16(height) || !in.Get16(x_resolution) ||
      !in.Get16(y_resolution) || !in.Get8(views) || !in.Get8(reserved))
    return ZENTROVA_RECORD_TRUNCATED;
  if (views != 1) return ZENTROVA_RECORD_FINGER_VIEWS;
  if (x_resolution < kLowestResolution || x_resolution > kHighestResolution ||
      y_resolution < kLowestResolution || y_resolution > kHighestResolution)
    return ZENTROVA_RECORD_RESOLUTION;
  out.width = Scale(width, x_resolution);
  out.height = Scale(height, y_resolution);
  if (out.width > kMaxRecordExtent || out.height > kMaxRecordExtent)
    return ZENTROVA_RECORD_BAD_FIELD;

  int position = 0, view = 0, finger_quality = 0, count = 0;
  if (!in.Get8(position) || !in.Get8(view) || !in.Get8(finger_quality) || !in.Get8(count))
    return ZENTROVA_RECORD_TRUNCATED;
  if (finger_quality > 100) return ZENTROVA_RECORD_BAD_FIELD;
  out.count = 0;
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0, angle = 0, quality = 0;
    if (!in.Get16(x) || !in.Get16(y) || !in.Get8(angle) || !in.Get8(quality))
      return ZENTROVA_RECORD_TRUNCATED;
    const int type = x >> 14;
    x &= 0x3FFF;
    y &= 0x3FFF;
    if (type == 3 || x >= width || y >= height || quality > 100 || (!iso && angle >= 180))
      return ZENTROVA_RECORD_BAD_FIELD;
    RecordMinutia& m = out.minutiae[static_cast<size_t>(out.count++)];
    m.x = static_cast<int16_t>(Scale(x, x_resolution));
    m.y = static_cast<int16_t>(Scale(y, y_resolution));
    m.angle = static_cast<uint8_t>(iso ? angle : AnsiToBinary(angle));
    m.quality = static_cast<uint8_t>(quality);
    m.type = static_cast<MinutiaType>(type);
  }
  const int extended = SkipExtendedData(in, iso);
  if (extended != ZENTROVA_OK) return extended;
  if (in.remaining() != 0) return ZENTROVA_RECORD_BAD_LENGTH;
  return ZENTROVA_OK;
}

}  // namespace zentrova::records
