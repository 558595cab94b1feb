// zentrova: command-line program over the library.
#include <cstdio>
#include <cstring>

#include "zentrova/zentrova.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "demo") != 0) {
    std::fprintf(stderr, "usage: zentrova-cli demo\n");
    return 2;
  }
  unsigned char block[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  unsigned char feature[ZENTROVA_TEMPLATE_SIZE] = {};
  Encoder(feature, ZENTROVA_TEMPLATE_SIZE);
  std::printf("zentrova demo: template keystream starts %02X %02X %02X %02X\n", feature[0],
              feature[1], feature[2], feature[3]);
  (void)block;
  return 0;
}
