#include "interop/minutia_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "extract/minutiae/sort_minutiae_by_centre.h"
#include "image/row_image.h"
#include "interop/minutia_mapping.h"
#include "interop/record_bytes.h"
#include "template/feature_template.h"
#include "zentrova/interop.h"

namespace zentrova {
namespace {

constexpr char kMagic[8] = {'F', 'M', 'R', '\0', ' ', '2', '0', '\0'};
constexpr int kResolution = 197;           // pixels per centimetre: 500 dpi
constexpr int kAnsiProductOwner = 0x0103;  // CBEFF owner "vendor unknown"
constexpr int kCoreDeltaArea = 0x0002;
// Vendor-defined area (first byte non-zero) with the template fields that the
// standards have no place for; version 1 of its layout.
constexpr int kTemplateFieldsArea = 0x5A01;
constexpr int kTemplateFieldsVersion = 1;
// A second area of the library's, version 1 of its layout, with what the
// first and the standard fields bring back only nearly: every minutia's exact
// direction, in template order, and the singular-point entries as they are.
// It is written only for templates that would not come back unchanged without it.
constexpr int kExactFieldsArea = 0x5A02;
constexpr int kExactFieldsVersion = 1;
constexpr int kTypeOther = 0;
constexpr int kTypeEnding = 1;
constexpr int kTypeBifurcation = 2;
constexpr int kAngleFlag = 1;  // the two-bit "angle present" information type
// The minutia count is one byte, so arrays of this size can be indexed by any count a record
// states.
constexpr int kMaxRecordMinutiae = 255;

bool Iso(MinutiaStandard standard) {
  return standard == MinutiaStandard::kIso19794_2;
}

// Degrees must be 0 to 359. 90 degrees becomes 64 ISO units or 45 ANSI units; 359 degrees rounds
// up to a full turn and wraps to ANSI unit 0.
int AngleUnits(MinutiaStandard standard, int degrees) {
  return Iso(standard) ? DegreesToIsoUnits(degrees) : DegreesToAnsiUnits(degrees);
}

int AngleDegrees(MinutiaStandard standard, int units) {
  return Iso(standard) ? IsoUnitsToDegrees(units) : AnsiUnitsToDegrees(units);
}

bool InImage(int x, int y) {
  return x >= 0 && x < kImageWidth && y >= 0 && y < kImageHeight;
}

int MinutiaQuality(const TemplateMinutia& minutia) {
  return QualityFromDeviation(minutia.deviation);
}

// The core and delta area's data: cores are the points with a direction.
void WriteCoreDeltaData(const FeatureTemplate& plain, MinutiaStandard standard, RecordWriter& w) {
  const int points = plain.singular_count;
  int cores = 0;
  for (int i = 0; i < points; ++i) cores += plain.singular[i].direction >= 0;
  const int deltas = points - cores;

  if (Iso(standard)) {
    w.Put8(cores);
  } else {
    w.Put8((cores > 0 ? kAngleFlag << 6 : 0) | cores);
  }
  for (int i = 0; i < points; ++i) {
    const TemplatePoint& p = plain.singular[i];
    if (p.direction < 0) continue;
    w.Put16((Iso(standard) ? kAngleFlag << 14 : 0) | p.x);
    w.Put16(p.y);
    w.Put8(AngleUnits(standard, p.direction % 360));
  }
  w.Put8(deltas);  // both standards: no angles, information type 0
  for (int i = 0; i < points; ++i) {
    const TemplatePoint& p = plain.singular[i];
    if (p.direction >= 0) continue;
    w.Put16(p.x);
    w.Put16(p.y);
  }
}

// The template fields area's data: pattern class, central ridge density,
// ridge spacing and, per minutia in record order, the exact orientation
// deviation and the anisotropy.
void WriteTemplateFieldsData(const FeatureTemplate& plain, RecordWriter& w) {
  w.Put8(kTemplateFieldsVersion);
  w.Put8(plain.pattern_class);
  w.Put16(plain.ridge_density);
  w.Put16(static_cast<uint16_t>(plain.ridge_spacing));  // two's complement
  const int count = plain.minutia_count;
  w.Put8(count);
  for (int i = 0; i < count; ++i) {
    w.Put8(plain.minutiae[i].deviation);
    w.Put8(plain.minutiae[i].Anisotropy());
  }
}

// The exact fields area's data: its version, the minutia count, each
// minutia's direction, the singular-point count and both entries (x, y,
// direction, two's complement).
void WriteExactFieldsData(const FeatureTemplate& plain, RecordWriter& w) {
  w.Put8(kExactFieldsVersion);
  const int count = plain.minutia_count;
  w.Put8(count);
  for (int i = 0; i < count; ++i) w.Put16(plain.minutiae[i].direction);
  w.Put8(plain.singular_count);
  for (const TemplatePoint& p : plain.singular)
    for (int v : {p.x, p.y, p.direction}) w.Put16(static_cast<uint16_t>(v));
}

// A 16-bit field of a record read as two's complement.
int Signed16(int value) {
  return value >= 0x8000 ? value - 0x10000 : value;
}

// Whether two templates hold the same values in every field the matcher
// reads (counts as it clamps them).
bool SameForMatching(const FeatureTemplate& a, const FeatureTemplate& b) {
  if (a.pattern_class != b.pattern_class || a.ridge_density != b.ridge_density ||
      a.ridge_spacing != b.ridge_spacing || a.singular_count != b.singular_count ||
      a.minutia_count != b.minutia_count)
    return false;
  const auto same_point = [](const TemplatePoint& p, const TemplatePoint& q) {
    return p.x == q.x && p.y == q.y && p.direction == q.direction;
  };
  for (int i = 0; i < kMaxSingularPoints; ++i)
    if (!same_point(a.singular[i], b.singular[i])) return false;
  for (int i = 0; i < a.minutia_count; ++i) {
    const TemplateMinutia& m = a.minutiae[i];
    const TemplateMinutia& n = b.minutiae[i];
    if (m.x != n.x || m.y != n.y || m.deviation != n.deviation || m.kind_byte != n.kind_byte ||
        m.direction != n.direction)
      return false;
  }
  return true;
}

// Writes one extended data area: its type, its length (ANSI counts the four
// header bytes, ISO does not) and the data.
template <class WriteData>
void WriteArea(RecordWriter& w, MinutiaStandard standard, int type, WriteData write_data) {
  w.Put16(type);
  const int length_at = w.size();
  // Holds the place of the length until the data has been written. Ten bytes of data are then
  // recorded as 10 in ISO and 14 in ANSI.
  w.Put16(0);
  const int data_at = w.size();
  write_data(w);
  const int data_length = w.size() - data_at;
  w.Patch16(length_at, Iso(standard) ? data_length : data_length + 4);
}

// A minutia read from a record, before the choice of at most 57.
struct Candidate {
  int x = 0;
  int y = 0;
  int kind = kKindEnding;
  int direction = 0;
  int quality = 0;
  // The place in the record, counting minutiae that were skipped, because the template fields area
  // lists them all.
  int index = 0;
  int deviation = 0;
  int anisotropy = 0;
  int64_t distance = 0;  // squared, from the centre
};

// The global values a record carries only in this library's own area.
struct GlobalFields {
  int pattern_class = 0;
  int ridge_density = 0;
  int ridge_spacing = 0;
  // From the exact fields area: the minutiae stay in record order (their
  // directions set from it) and the singular-point entries are these.
  bool exact = false;
  int singular_count = 0;
  std::array<TemplatePoint, kMaxSingularPoints> singular{};
};

struct RecordPoint {
  int x = 0;
  int y = 0;
  // -1 stands for no direction. A core may come without an angle, which is why core is a field of
  // its own.
  int direction = -1;
  bool core = false;
};

struct CoreDelta {
  // Room for two points of both kinds together. Cores are read first, so deltas get only the
  // places left over.
  std::array<RecordPoint, 2> kept{};
  int count = 0;
};

// The size the record declares, which may differ from the template's own image. Positions beyond
// it are errors, while positions inside it but outside the template's image are merely dropped.
struct ImageSize {
  int width = 0;
  int height = 0;
};

// Reads one kind of point (cores or deltas) of a core and delta area. In an
// ISO record the count fills a byte and each point flags its angles in the
// top bits of its x; in an ANSI record one information byte holds the flag
// and the count.
int ReadSingularPoints(RecordReader& in, MinutiaStandard standard, bool core, ImageSize image,
                       CoreDelta& out) {
  int head = 0;
  if (!in.Get8(head)) return ZENTROVA_RECORD_TRUNCATED;
  const int count = Iso(standard) ? head : head & 0x0F;
  // An ANSI head of 66 splits into type 1 and count 2. For ISO this value is not used, and the
  // whole byte is the count.
  const int shared_type = head >> 6;
  if (count > 15 || (!Iso(standard) && shared_type > kAngleFlag)) return ZENTROVA_RECORD_BAD_FIELD;
  // A delta can carry three angles. They are read to keep the reader in step and then discarded.
  const int angles = core ? 1 : 3;
  for (int i = 0; i < count; ++i) {
    int x = 0;
    int y = 0;
    if (!in.Get16(x) || !in.Get16(y)) return ZENTROVA_RECORD_TRUNCATED;
    const int type = Iso(standard) ? x >> 14 : shared_type;
    if (type > kAngleFlag) return ZENTROVA_RECORD_BAD_FIELD;
    x &= 0x3FFF;
    y &= 0x3FFF;
    if (x >= image.width || y >= image.height) return ZENTROVA_RECORD_BAD_FIELD;
    int direction = -1;
    for (int a = 0; type == kAngleFlag && a < angles; ++a) {
      int units = 0;
      if (!in.Get8(units)) return ZENTROVA_RECORD_TRUNCATED;
      if (!Iso(standard) && units >= 180) return ZENTROVA_RECORD_BAD_FIELD;
      if (core) direction = AngleDegrees(standard, units);
    }
    // Surplus points and points outside the template's image are passed over only after all their
    // bytes have been read, so the next point starts in the right place.
    if (out.count < 2 && InImage(x, y)) out.kept[out.count++] = {x, y, direction, core};
  }
  return ZENTROVA_OK;
}

// Reads this library's own area into the record's minutiae (by record
// index) and the global fields. An area of a later layout version is skipped.
int ReadTemplateFields(RecordReader& area, std::array<Candidate, kMaxRecordMinutiae>& candidates,
                       int kept, int record_count, GlobalFields& fields) {
  int version = 0;
  if (!area.Get8(version)) return ZENTROVA_RECORD_TRUNCATED;
  if (version != kTemplateFieldsVersion) return ZENTROVA_OK;
  GlobalFields read;
  int count = 0;
  if (!area.Get8(read.pattern_class) || !area.Get16(read.ridge_density) ||
      !area.Get16(read.ridge_spacing) || !area.Get8(count))
    return ZENTROVA_RECORD_TRUNCATED;
  read.ridge_spacing = Signed16(read.ridge_spacing);
  if (read.pattern_class > 4 || read.ridge_density > 255 || count != record_count)
    return ZENTROVA_RECORD_BAD_FIELD;
  std::array<int, kMaxRecordMinutiae> deviation{};
  std::array<int, kMaxRecordMinutiae> anisotropy{};
  for (int i = 0; i < count; ++i) {
    if (!area.Get8(deviation[i]) || !area.Get8(anisotropy[i])) return ZENTROVA_RECORD_TRUNCATED;
    if (anisotropy[i] > 0x3F) return ZENTROVA_RECORD_BAD_FIELD;
  }
  if (area.remaining() != 0) return ZENTROVA_RECORD_BAD_LENGTH;
  for (int i = 0; i < kept; ++i) {
    candidates[i].deviation = deviation[candidates[i].index];
    candidates[i].anisotropy = anisotropy[candidates[i].index];
  }
  fields.pattern_class = read.pattern_class;
  fields.ridge_density = read.ridge_density;
  fields.ridge_spacing = read.ridge_spacing;
  return ZENTROVA_OK;
}

// Reads the exact fields area: it describes every minutia of the record,
// all of them kept. An area of a later layout version is skipped.
int ReadExactFields(RecordReader& area, std::array<Candidate, kMaxRecordMinutiae>& candidates,
                    int kept, int record_count, GlobalFields& fields) {
  int version = 0;
  if (!area.Get8(version)) return ZENTROVA_RECORD_TRUNCATED;
  if (version != kExactFieldsVersion) return ZENTROVA_OK;
  int count = 0;
  if (!area.Get8(count)) return ZENTROVA_RECORD_TRUNCATED;
  if (count != record_count || count > kMaxMinutiae || kept != count)
    return ZENTROVA_RECORD_BAD_FIELD;
  std::array<int, kMaxMinutiae> direction{};
  for (int i = 0; i < count; ++i) {
    if (!area.Get16(direction[i])) return ZENTROVA_RECORD_TRUNCATED;
    if (direction[i] >= 360) return ZENTROVA_RECORD_BAD_FIELD;
  }
  GlobalFields read;
  if (!area.Get8(read.singular_count)) return ZENTROVA_RECORD_TRUNCATED;
  if (read.singular_count > kMaxSingularPoints) return ZENTROVA_RECORD_BAD_FIELD;
  for (TemplatePoint& p : read.singular) {
    int x = 0, y = 0, direction = 0;
    if (!area.Get16(x) || !area.Get16(y) || !area.Get16(direction))
      return ZENTROVA_RECORD_TRUNCATED;
    p = {static_cast<int16_t>(Signed16(x)), static_cast<int16_t>(Signed16(y)),
         static_cast<int16_t>(Signed16(direction))};
  }
  // The points the count covers lie in the image, as a record's must.
  for (int i = 0; i < read.singular_count; ++i)
    if (!InImage(read.singular[i].x, read.singular[i].y)) return ZENTROVA_RECORD_BAD_FIELD;
  if (area.remaining() != 0) return ZENTROVA_RECORD_BAD_LENGTH;
  for (int i = 0; i < kept; ++i) candidates[i].direction = direction[candidates[i].index];
  fields.exact = true;
  fields.singular_count = read.singular_count;
  fields.singular = read.singular;
  return ZENTROVA_OK;
}

int ReadExtendedData(RecordReader& in, MinutiaStandard standard, ImageSize image, CoreDelta& points,
                     std::array<Candidate, kMaxRecordMinutiae>& candidates, int kept,
                     int record_count, GlobalFields& fields) {
  return ReadExtendedAreas(in, Iso(standard), [&](int type, RecordReader& area) -> int {
    if (type == kTemplateFieldsArea)
      return ReadTemplateFields(area, candidates, kept, record_count, fields);
    if (type == kExactFieldsArea)
      return ReadExactFields(area, candidates, kept, record_count, fields);
    // Ridge counts, zonal quality and others' vendor data are skipped.
    if (type != kCoreDeltaArea) return ZENTROVA_OK;
    points = {};
    for (bool core : {true, false}) {
      const int result = ReadSingularPoints(area, standard, core, image, points);
      if (result != ZENTROVA_OK) return result;
    }
    return area.remaining() != 0 ? ZENTROVA_RECORD_BAD_LENGTH : ZENTROVA_OK;
  });
}

// Keeps at most 57: highest quality, then nearest the centre, then record
// order; those kept stay in record order.
int ChooseMinutiae(std::array<Candidate, kMaxRecordMinutiae>& candidates, int count,
                   const CoreDelta& points) {
  if (count <= kMaxMinutiae) return count;
  int64_t sum_x = 0;
  int64_t sum_y = 0;
  int n = 0;
  for (int i = 0; i < points.count; ++i) {
    // Only points with a direction define the centre, so deltas do not pull it away from the core.
    if (points.kept[i].direction < 0) continue;
    sum_x += points.kept[i].x;
    sum_y += points.kept[i].y;
    ++n;
  }
  // Without such a point the centre is the mean position of all candidates. There are more than 57
  // of them here, so n cannot be 0.
  if (n == 0) {
    for (int i = 0; i < count; ++i) {
      sum_x += candidates[i].x;
      sum_y += candidates[i].y;
    }
    n = count;
  }
  const int64_t cx = sum_x / n;
  const int64_t cy = sum_y / n;
  for (int i = 0; i < count; ++i) {
    const int64_t dx = candidates[i].x - cx;
    const int64_t dy = candidates[i].y - cy;
    candidates[i].distance = dx * dx + dy * dy;
  }
  const auto begin = candidates.begin();
  std::sort(begin, begin + count, [](const Candidate& a, const Candidate& b) {
    if (a.quality != b.quality) return a.quality > b.quality;
    if (a.distance != b.distance) return a.distance < b.distance;
    // Indices are unique, so no two candidates compare equal and the choice does not depend on how
    // std::sort treats ties.
    return a.index < b.index;
  });
  std::sort(begin, begin + kMaxMinutiae,
            [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
  return kMaxMinutiae;
}

void FillTemplate(const std::array<Candidate, kMaxRecordMinutiae>& candidates, int count,
                  const CoreDelta& points, const GlobalFields& fields, FeatureTemplate& plain) {
  plain = FeatureTemplate{};
  plain.pattern_class = static_cast<int16_t>(fields.pattern_class);
  plain.ridge_density = static_cast<int16_t>(fields.ridge_density);
  plain.ridge_spacing = static_cast<int16_t>(fields.ridge_spacing);
  if (fields.exact) plain.singular = fields.singular;
  // Cores first, then deltas, as the extraction orders its points.
  int written = fields.singular_count;
  for (bool core : {true, false}) {
    if (fields.exact) break;
    for (int i = 0; i < points.count; ++i) {
      const RecordPoint& p = points.kept[i];
      if (p.core != core) continue;
      plain.singular[written++] = {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
                                   static_cast<int16_t>(p.direction)};
    }
  }
  plain.singular_count = written;
  plain.minutia_count = count;
  for (int i = 0; i < count; ++i) {
    const Candidate& c = candidates[i];
    plain.minutiae[i] = {
        static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<uint8_t>(c.deviation),
        static_cast<uint8_t>(c.kind << 6 | c.anisotropy), static_cast<int16_t>(c.direction)};
  }
  if (!fields.exact) SortMinutiaeByCentre(plain);
}

}  // namespace

bool PositionsInImage(const FeatureTemplate& plain) {
  for (int i = 0; i < plain.singular_count; ++i)
    if (!InImage(plain.singular[i].x, plain.singular[i].y)) return false;
  for (int i = 0; i < plain.minutia_count; ++i)
    if (!InImage(plain.minutiae[i].x, plain.minutiae[i].y)) return false;
  return true;
}

namespace {

int WriteRecord(const FeatureTemplate& plain, MinutiaStandard standard, bool exact, uint8_t* out) {
  RecordWriter w(out, kMaxExportSize);
  for (char c : kMagic) w.Put8(c);
  const int length_at = w.size();
  if (Iso(standard)) {
    w.Put32(0);
  } else {
    w.Put16(0);
    w.Put16(kAnsiProductOwner);
    w.Put16(0);  // product type
  }
  w.Put16(0);  // capture equipment: no certification, device not reported
  w.Put16(kImageWidth);
  w.Put16(kImageHeight);
  w.Put16(kResolution);
  w.Put16(kResolution);
  w.Put8(1);  // finger views
  w.Put8(0);  // reserved

  const int count = plain.minutia_count;
  int quality_sum = 0;
  for (int i = 0; i < count; ++i) quality_sum += MinutiaQuality(plain.minutiae[i]);
  w.Put8(0);  // finger position unknown
  w.Put8(0);  // view 0, live-scan plain impression
  w.Put8(count > 0 ? quality_sum / count : 0);
  w.Put8(count);
  for (int i = 0; i < count; ++i) {
    const TemplateMinutia& m = plain.minutiae[i];
    const int type = m.Kind() == kKindBifurcation ? kTypeBifurcation : kTypeEnding;
    w.Put16(type << 14 | m.x);
    w.Put16(m.y);
    w.Put8(AngleUnits(standard, StandardDegrees(m.direction)));
    w.Put8(MinutiaQuality(m));
  }

  const int block_at = w.size();
  w.Put16(0);
  if (plain.singular_count > 0) {
    WriteArea(w, standard, kCoreDeltaArea,
              [&](RecordWriter& data) { WriteCoreDeltaData(plain, standard, data); });
  }
  WriteArea(w, standard, kTemplateFieldsArea,
            [&](RecordWriter& data) { WriteTemplateFieldsData(plain, data); });
  if (exact) {
    WriteArea(w, standard, kExactFieldsArea,
              [&](RecordWriter& data) { WriteExactFieldsData(plain, data); });
  }
  w.Patch16(block_at, w.size() - block_at - 2);
  if (Iso(standard)) {
    w.Patch32(length_at, static_cast<uint32_t>(w.size()));
  } else {
    w.Patch16(length_at, w.size());
  }
  return w.size();
}

}  // namespace

int WriteMinutiaRecord(const FeatureTemplate& plain, MinutiaStandard standard, uint8_t* out) {
  const int size = WriteRecord(plain, standard, false, out);
  FeatureTemplate back;
  if (ReadMinutiaRecord(out, size, standard, back) == ZENTROVA_OK && SameForMatching(plain, back))
    return size;
  return WriteRecord(plain, standard, true, out);
}

int WriteXytText(const FeatureTemplate& plain, uint8_t* out) {
  RecordWriter w(out, kMaxExportSize);
  for (int i = 0; i < plain.minutia_count; ++i) {
    const TemplateMinutia& m = plain.minutiae[i];
    const int fields[4] = {m.x, kImageHeight - m.y, m.direction, MinutiaQuality(m)};
    for (int f = 0; f < 4; ++f) {
      char digits[8];
      const auto end = std::to_chars(digits, digits + sizeof digits, fields[f]).ptr;
      for (const char* c = digits; c != end; ++c) w.Put8(*c);
      w.Put8(f < 3 ? ' ' : '\n');
    }
  }
  return w.size();
}

int ReadMinutiaRecord(const uint8_t* record, int length, MinutiaStandard standard,
                      FeatureTemplate& plain) {
  if (length < static_cast<int>(sizeof kMagic) || std::memcmp(record, kMagic, sizeof kMagic) != 0)
    return ZENTROVA_RECORD_BAD_MAGIC;
  RecordReader in(record, length);
  in.Skip(sizeof kMagic);
  uint32_t declared = 0;
  if (Iso(standard)) {
    if (!in.Get32(declared)) return ZENTROVA_RECORD_TRUNCATED;
  } else {
    int short_length = 0;
    if (!in.Get16(short_length)) return ZENTROVA_RECORD_TRUNCATED;
    declared = static_cast<uint32_t>(short_length);
    // A zero 2-byte length announces the 4-byte form of longer records.
    if (short_length == 0 && !in.Get32(declared)) return ZENTROVA_RECORD_TRUNCATED;
  }
  if (declared != static_cast<uint32_t>(length)) return ZENTROVA_RECORD_BAD_LENGTH;

  int equipment = 0;
  ImageSize image;
  int x_resolution = 0;
  int y_resolution = 0;
  int views = 0;
  int reserved = 0;
  if ((!Iso(standard) && !in.Skip(4)) || !in.Get16(equipment) || !in.Get16(image.width) ||
      !in.Get16(image.height) || !in.Get16(x_resolution) || !in.Get16(y_resolution) ||
      !in.Get8(views) || !in.Get8(reserved))
    return ZENTROVA_RECORD_TRUNCATED;
  if (views != 1) return ZENTROVA_RECORD_FINGER_VIEWS;
  if (x_resolution != kResolution || y_resolution != kResolution) return ZENTROVA_RECORD_RESOLUTION;

  int position = 0;
  int view = 0;
  int finger_quality = 0;
  int count = 0;
  if (!in.Get8(position) || !in.Get8(view) || !in.Get8(finger_quality) || !in.Get8(count))
    return ZENTROVA_RECORD_TRUNCATED;
  std::array<Candidate, kMaxRecordMinutiae> candidates{};
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    int x = 0;
    int y = 0;
    int angle = 0;
    int quality = 0;
    if (!in.Get16(x) || !in.Get16(y) || !in.Get8(angle) || !in.Get8(quality))
      return ZENTROVA_RECORD_TRUNCATED;
    const int type = x >> 14;
    x &= 0x3FFF;
    y &= 0x3FFF;
    if (type != kTypeOther && type != kTypeEnding && type != kTypeBifurcation)
      return ZENTROVA_RECORD_BAD_FIELD;
    if (x >= image.width || y >= image.height || quality > 100 || (!Iso(standard) && angle >= 180))
      return ZENTROVA_RECORD_BAD_FIELD;
    if (!InImage(x, y)) continue;
    Candidate& c = candidates[kept++];
    c.x = x;
    c.y = y;
    c.kind = type == kTypeBifurcation ? kKindBifurcation : kKindEnding;
    c.direction = TemplateDirection(AngleDegrees(standard, angle));
    c.quality = quality;
    c.index = i;
    c.deviation = DeviationFromQuality(quality);
  }
  CoreDelta points;
  GlobalFields fields;
  const int extended =
      ReadExtendedData(in, standard, image, points, candidates, kept, count, fields);
  if (extended != ZENTROVA_OK) return extended;
  if (in.remaining() != 0) return ZENTROVA_RECORD_BAD_LENGTH;

  kept = ChooseMinutiae(candidates, kept, points);
  FillTemplate(candidates, kept, points, fields, plain);
  return ZENTROVA_OK;
}

}  // namespace zentrova
