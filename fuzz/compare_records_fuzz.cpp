#include <algorithm>
#include <array>
#include <vector>

#include "fuzz_targets.h"
#include "zentrova/record.h"

namespace zentrova_fuzz {

namespace {

// A record from the body bytes (all that follows the length field): the
// identifier and a length that agrees are put in front, and with `fix` the
// finger view count is set to one, so that most inputs reach the minutiae.
std::vector<uint8_t> Record(const uint8_t* body, size_t size, bool iso, bool fix) {
  std::vector<uint8_t> record = {'F', 'M', 'R', 0, ' ', '2', '0', 0};
  record.insert(record.end(), iso ? 4 : 2, 0);
  record.insert(record.end(), body, body + size);
  const size_t views = iso ? 22 : 24;
  if (fix && record.size() > views) record[views] = 1;
  const size_t n = record.size();
  if (iso) {
    for (int i = 0; i < 4; ++i) record[8 + size_t(i)] = uint8_t(n >> (24 - 8 * i));
  } else {
    record[8] = uint8_t(n >> 8);
    record[9] = uint8_t(n);
  }
  return record;
}

}  // namespace

// Byte 0: bit 0 ISO or ANSI for the first record, bit 1 for the second,
// bit 2 leave the view count as it is; bytes 1-2 the first body's length;
// then the two bodies. Both orders must give the same result and score, a
// failure must leave the score unwritten, and a gallery search must give
// CompareRecords' score.
int FuzzCompareRecords(const uint8_t* data, size_t size) {
  if (size < 3 || size > 8192) return 0;
  const bool fix = (data[0] & 4) == 0;
  const size_t first_size = std::min(size - 3, size_t(data[1]) << 8 | data[2]);
  const std::vector<uint8_t> a = Record(data + 3, first_size, (data[0] & 1) == 0, fix);
  const std::vector<uint8_t> b =
      Record(data + 3 + first_size, size - 3 - first_size, (data[0] & 2) == 0, fix);
  int32_t ab = -7, ba = -7;
  const int32_t result_ab =
      CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &ab);
  const int32_t result_ba =
      CompareRecords(b.data(), int32_t(b.size()), a.data(), int32_t(a.size()), &ba);
  if ((result_ab == ZENTROVA_OK) != (result_ba == ZENTROVA_OK)) __builtin_trap();
  if (result_ab != ZENTROVA_OK) {
    if (ab != -7 || ba != -7) __builtin_trap();
    return 0;
  }
  if (ab != ba || ab < 0) __builtin_trap();

  ZentrovaRecordGallery* gallery = CreateRecordGallery();
  ZentrovaSearch* search = CreateSearch(1);
  if (gallery == nullptr || search == nullptr) __builtin_trap();
  if (AddRecordToGallery(gallery, b.data(), int32_t(b.size())) != 0) __builtin_trap();
  int32_t index = -1, score = -1, found = -1;
  if (IdentifyRecordWith(search, a.data(), int32_t(a.size()), gallery, 0, 1, &index, &score,
                         &found) != ZENTROVA_OK ||
      found != 1 || index != 0 || score != ab)
    __builtin_trap();
  DestroySearch(search);
  DestroyRecordGallery(gallery);
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzCompareRecords)
