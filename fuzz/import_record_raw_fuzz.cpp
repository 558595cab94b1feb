#include <array>
#include <cstring>

#include "fuzz_targets.h"
#include "zentrova/interop.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

// The first byte picks ISO or ANSI; the rest is the record as it is, header
// fields and all, so that every check of the header is reached. A failed
// import leaves the template untouched; a template that imports validates,
// exports, and comes back from its own record unchanged.
int FuzzImportRecordRaw(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const int32_t format = (data[0] & 1) ? ZENTROVA_FORMAT_ANSI_378 : ZENTROVA_FORMAT_ISO_19794_2;
  ++data, --size;
  std::array<uint8_t, ZENTROVA_TEMPLATE_SIZE> feature;
  feature.fill(0xA5);
  const int32_t result = ImportMinutiaRecord(data, int32_t(size), format, feature.data());
  if (result != ZENTROVA_OK) {
    for (uint8_t b : feature)
      if (b != 0xA5) __builtin_trap();
    if (result != -1 && (result < ZENTROVA_UNKNOWN_FORMAT || result > ZENTROVA_RECORD_BAD_MAGIC))
      __builtin_trap();
    return 0;
  }
  int32_t score = 0;
  if (MatchFingerScore(feature.data(), feature.data(), 0, &score) == -1) __builtin_trap();
  std::array<uint8_t, ZENTROVA_EXPORT_MAX_SIZE> exported{};
  int32_t length = 0;
  if (ExportMinutiaRecord(feature.data(), format, exported.data(), int32_t(exported.size()),
                          &length) != ZENTROVA_OK)
    __builtin_trap();
  std::array<uint8_t, ZENTROVA_TEMPLATE_SIZE> again{};
  if (ImportMinutiaRecord(exported.data(), length, format, again.data()) != ZENTROVA_OK ||
      again != feature)
    __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzImportRecordRaw)
