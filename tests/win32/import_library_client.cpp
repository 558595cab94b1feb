// An application that links Zentrova.dll through its import library: the
// header's stdcall declarations carry decorated names (GetFinger@12), which
// the import library maps to the DLL's undecorated exports.
#include <cstdio>
#include <cstring>

#include "zentrova/zentrova.h"

int main() {
  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) std::printf("failed: %s\n", what);
    failures += ok ? 0 : 1;
  };

  uint8_t block[8] = {'z', 'e', 'n', 't', 'r', 'o', 'v', 'a'};
  const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t sealed[8], opened[8];
  check(DESEncode1(block, sealed, key) == 0, "DESEncode1");
  check(DESDecode(sealed, opened, key) == 8 && std::memcmp(opened, block, 8) == 0, "DESDecode");

  uint8_t scrambled[ZENTROVA_TEMPLATE_SIZE] = {};
  Encoder(scrambled, ZENTROVA_TEMPLATE_SIZE);
  check(scrambled[0] != 0 || scrambled[1] != 0, "Encoder scrambles");
  Encoder(scrambled, ZENTROVA_TEMPLATE_SIZE);
  check(scrambled[0] == 0 && scrambled[1] == 0, "Encoder undoes itself");

  check(MatchFinger(nullptr, nullptr, 2) == ZENTROVA_INVALID, "MatchFinger");
  check(ExtractFeatures(nullptr, 0, 0, nullptr) == ZENTROVA_INVALID, "ExtractFeatures");
  check(DisplayImage(nullptr, 0, 0, 0, 0, nullptr, 0, 0) == ZENTROVA_INVALID, "DisplayImage");
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
