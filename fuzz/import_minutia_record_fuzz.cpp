#include <array>
#include <vector>

#include "fuzz_targets.h"
#include "zentrova/interop.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

// The first byte picks ISO or ANSI; the rest follow a record header whose
// identifier, length, resolution and view count are set right, so that the
// input reaches the finger view and the extended data. A template that
// imports must validate, export, and import back to itself.
int FuzzImportMinutiaRecord(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const bool iso = (data[0] & 1) == 0;
  const int32_t format = iso ? ZENTROVA_FORMAT_ISO_19794_2 : ZENTROVA_FORMAT_ANSI_378;
  std::vector<uint8_t> record = {'F', 'M', 'R', 0, ' ', '2', '0', 0};
  const size_t length_at = record.size();
  record.insert(record.end(), iso ? 4 : 6, 0);  // length; ANSI: and the product identifier
  record.insert(record.end(), data + 1, data + size);
  if (record.size() < length_at + (iso ? 16 : 18)) return 0;
  const size_t header = iso ? 12 : 14;  // capture equipment follows
  record[header + 6] = 0;               // x resolution 197
  record[header + 7] = 197;
  record[header + 8] = 0;  // y resolution 197
  record[header + 9] = 197;
  record[header + 10] = 1;  // one finger view
  const size_t n = record.size();
  if (iso) {
    for (int i = 0; i < 4; ++i) record[length_at + i] = uint8_t(n >> (24 - 8 * i));
  } else {
    if (n > 0xFFFF) return 0;
    record[length_at] = uint8_t(n >> 8);
    record[length_at + 1] = uint8_t(n);
  }

  std::array<uint8_t, ZENTROVA_TEMPLATE_SIZE> feature{};
  if (ImportMinutiaRecord(record.data(), int32_t(n), format, feature.data()) != ZENTROVA_OK)
    return 0;
  std::array<uint8_t, ZENTROVA_EXPORT_MAX_SIZE> exported{};
  int32_t exported_length = 0;
  if (ExportMinutiaRecord(feature.data(), format, exported.data(), int32_t(exported.size()),
                          &exported_length) != ZENTROVA_OK)
    __builtin_trap();
  std::array<uint8_t, ZENTROVA_TEMPLATE_SIZE> again{};
  if (ImportMinutiaRecord(exported.data(), exported_length, format, again.data()) != ZENTROVA_OK ||
      again != feature)
    __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzImportMinutiaRecord)
