#include "interop/finger_record.h"

#include "interop/minutia_mapping.h"
#include "interop/record_bytes.h"

namespace zentrova {
namespace {

constexpr char kMagic[8] = {'F', 'M', 'R', '\0', ' ', '2', '0', '\0'};
constexpr int kResolution = 197;  // pixels per centimetre: 500 dpi
constexpr int kHeaderSize = 24;
constexpr int kViewHeaderSize = 4;
constexpr int kMinutiaSize = 6;
constexpr int kExtendedLengthSize = 2;

}  // namespace

int FingerRecordSize(const FingerMinutiae& finger) {
  return kHeaderSize + kViewHeaderSize + kMinutiaSize * finger.count + kExtendedLengthSize;
}

int WriteFingerRecord(const FingerMinutiae& finger, uint8_t* out) {
  const int size = FingerRecordSize(finger);
  RecordWriter w(out, size);
  for (char c : kMagic) w.Put8(c);
  w.Put32(uint32_t(size));
  w.Put16(0);  // capture equipment: no certification, device not reported
  w.Put16(finger.width);
  w.Put16(finger.height);
  w.Put16(kResolution);
  w.Put16(kResolution);
  w.Put8(1);  // finger views
  w.Put8(0);  // reserved

  w.Put8(0);  // finger position unknown
  w.Put8(0);  // view 0, live-scan plain impression
  w.Put8(finger.quality);
  w.Put8(finger.count);
  for (int i = 0; i < finger.count; ++i) {
    const FingerMinutia& m = finger.minutiae[i];
    w.Put16(m.kind << 14 | m.x);
    w.Put16(m.y);
    w.Put8(DegreesToIsoUnits(StandardDegrees(m.direction)));
    w.Put8(m.quality);
  }
  w.Put16(0);  // no extended data
  return w.size();
}

}  // namespace zentrova
