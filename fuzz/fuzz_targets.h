// Fuzz targets over everything that reads outside input: images and
// templates. Each target takes arbitrary bytes and must neither crash nor
// trip the sanitizers. They run under libFuzzer (the ZENTROVA_FUZZ build) and,
// on fixed pseudo-random inputs and every saved regression input, inside the
// ordinary test suite.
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
