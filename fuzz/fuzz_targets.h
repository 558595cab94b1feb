// Fuzz targets over everything that reads outside input: images, templates,
// records, drawing rectangles and cipher blocks. Each target takes arbitrary bytes and must neither
// crash nor trip the sanitizers. They run under libFuzzer (the ZENTROVA_FUZZ build) and, on fixed
// pseudo-random inputs and every saved regression input, inside the ordinary test suite.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentrova_fuzz {

// An image of 280 x 320 pixels built from the bytes (repeated to fill).
int FuzzExtractFeatures(const uint8_t* data, size_t size);
// Two templates in the clear and a level, compared both ways.
int FuzzMatchFinger(const uint8_t* data, size_t size);
// A probe and a gallery of templates, ordered.
int FuzzGetSortedIndex(const uint8_t* data, size_t size);
// Three templates in the clear, merged.
int FuzzCollectFeature(const uint8_t* data, size_t size);
// An ISO or ANSI finger minutiae record, imported and exported again.
int FuzzImportMinutiaRecord(const uint8_t* data, size_t size);
// A template in the clear exported and imported back: compares as before.
int FuzzExchangeRoundTrip(const uint8_t* data, size_t size);
// A record as it comes, header and all.
int FuzzImportRecordRaw(const uint8_t* data, size_t size);
// The search and the duplicate search against the plain comparison loop.
int FuzzSearchDifferential(const uint8_t* data, size_t size);
// An image drawn into a framebuffer window through any rectangle.
int FuzzDisplayImage(const uint8_t* data, size_t size);
// DES blocks and the template scrambling at any length.
int FuzzDesScramble(const uint8_t* data, size_t size);
// An image of any size and resolution made into a whole-finger record.
int FuzzExtractRecord(const uint8_t* data, size_t size);
// Two finger minutiae records of either standard, compared both ways and
// searched as a gallery.
int FuzzCompareRecords(const uint8_t* data, size_t size);

// Most raw byte strings fail validation at once; bringing the checked fields
// of a template in the clear into range lets the input reach the matcher
// while coordinates, singular points and ridge spacing stay arbitrary.
inline void MakeTemplateValid(uint8_t* t) {
  auto put = [&](int offset, int value) {
    t[offset] = uint8_t(value & 0xFF);
    t[offset + 1] = uint8_t((value >> 8) & 0xFF);
  };
  put(0, t[0] % 5);
  put(2, t[2]);
  put(4, int(int8_t(t[4])) % 3);
  const int count = int(int8_t(t[22])) % 58;
  put(22, count);
  for (int i = 0; i < 57; ++i) {
    uint8_t* m = t + 24 + 8 * i;
    m[5] &= 0x7F;
    const int direction = (m[6] | (m[7] << 8)) % 360;
    m[6] = uint8_t(direction & 0xFF);
    m[7] = uint8_t(direction >> 8);
  }
}

}  // namespace zentrova_fuzz

// With ZENTROVA_LIBFUZZER each target file also provides the libFuzzer entry.
#ifdef ZENTROVA_LIBFUZZER
#define ZENTROVA_FUZZ_ENTRY(target)                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return zentrova_fuzz::target(data, size);                               \
  }
#else
#define ZENTROVA_FUZZ_ENTRY(target)
#endif
