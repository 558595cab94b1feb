#include <array>
#include <cstring>

#include "fuzz_targets.h"
#include "zentrova/interop.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

namespace {

using Template = std::array<uint8_t, ZENTROVA_TEMPLATE_SIZE>;

int16_t Field(const Template& t, int offset) {
  return int16_t(uint16_t(t[size_t(offset)] | t[size_t(offset) + 1] << 8));
}

void SetField(Template& t, int offset, int value) {
  t[size_t(offset)] = uint8_t(value & 0xFF);
  t[size_t(offset) + 1] = uint8_t((value >> 8) & 0xFF);
}

// Positions brought into the 280 x 320 image, which a record requires.
void PlaceInImage(Template& t) {
  for (int i = 0; i < 2; ++i) {
    SetField(t, 6 + 6 * i, (Field(t, 6 + 6 * i) & 0x7FFF) % 280);
    SetField(t, 8 + 6 * i, (Field(t, 8 + 6 * i) & 0x7FFF) % 320);
  }
  for (int i = 0; i < 57; ++i) {
    SetField(t, 24 + 8 * i, (Field(t, 24 + 8 * i) & 0x7FFF) % 280);
    SetField(t, 26 + 8 * i, (Field(t, 26 + 8 * i) & 0x7FFF) % 320);
  }
}

struct Outcome {
  int32_t result = 0;
  int32_t score = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome Compare(const Template& a, const Template& b, int32_t level) {
  Outcome o;
  o.result = MatchFingerScore(a.data(), b.data(), level, &o.score);
  return o;
}

}  // namespace

// The first byte picks ISO or ANSI; the rest fill two templates in the clear
// (zero-padded), brought into range. The first is exported, imported back,
// and must compare with itself and with the second exactly as the original
// does (result and score, both ways, at every level), and export to the same
// record again: ExportMinutiaRecord's promise in interop.h.
int FuzzExchangeRoundTrip(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t format = (data[0] & 1) ? ZENTROVA_FORMAT_ANSI_378 : ZENTROVA_FORMAT_ISO_19794_2;
  ++data, --size;
  Template a{}, b{};
  const size_t n = size < 2 * a.size() ? size : 2 * a.size();
  for (size_t i = 0; i < n; ++i) (i < a.size() ? a[i] : b[i - a.size()]) = data[i];
  MakeTemplateValid(a.data());
  MakeTemplateValid(b.data());
  PlaceInImage(a);
  Encoder(a.data(), int32_t(a.size()));
  Encoder(b.data(), int32_t(b.size()));

  std::array<uint8_t, ZENTROVA_EXPORT_MAX_SIZE> record{};
  int32_t length = 0;
  if (ExportMinutiaRecord(a.data(), format, record.data(), int32_t(record.size()), &length) !=
      ZENTROVA_OK)
    __builtin_trap();
  Template back{};
  if (ImportMinutiaRecord(record.data(), length, format, back.data()) != ZENTROVA_OK)
    __builtin_trap();
  for (int32_t level = 0; level < 5; ++level)
    for (const Template* other : {&a, &b}) {
      const Outcome original = Compare(a, *other, level);
      if (Compare(back, *other, level) != original ||
          Compare(*other, back, level) != Compare(*other, a, level))
        __builtin_trap();
    }
  // Exported again, the imported template gives the same record.
  std::array<uint8_t, ZENTROVA_EXPORT_MAX_SIZE> again{};
  int32_t again_length = 0;
  if (ExportMinutiaRecord(back.data(), format, again.data(), int32_t(again.size()),
                          &again_length) != ZENTROVA_OK ||
      again_length != length || std::memcmp(again.data(), record.data(), size_t(length)) != 0)
    __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzExchangeRoundTrip)
