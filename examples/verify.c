/* Verification as an application does it: checks that the library it loaded
 * is the version it was built against, extracts a template from each of two
 * 280 x 320 PGM images, compares them at security level 2 and, when asked,
 * writes the first template as an ISO/IEC 19794-2 record.
 *
 *   zentrova-verify FIRST.pgm SECOND.pgm [RECORD.iso]
 *
 * Exit status: 0 when the prints match, 1 when they do not, 2 on an error. */
#include <stdio.h>
#include <string.h>

#include <zentrova/interop.h>
#include <zentrova/zentrova.h>

enum { kPixels = ZENTROVA_IMAGE_WIDTH * ZENTROVA_IMAGE_HEIGHT };

/* Reads a binary 8-bit PGM of the library's size; 0 on success. */
static int read_pgm(const char* path, uint8_t* pixels) {
  FILE* file = fopen(path, "rb");
  int width = 0, height = 0, maxval = 0, ok = 0;
  if (file == NULL) return -1;
  if (fscanf(file, "P5 %d %d %d", &width, &height, &maxval) == 3 && width == ZENTROVA_IMAGE_WIDTH &&
      height == ZENTROVA_IMAGE_HEIGHT && maxval == 255 && fgetc(file) != EOF &&
      fread(pixels, 1, kPixels, file) == (size_t)kPixels)
    ok = 1;
  fclose(file);
  return ok ? 0 : -1;
}

static int extract(const char* path, uint8_t* feature) {
  static uint8_t pixels[kPixels];
  int32_t result;
  if (read_pgm(path, pixels) != 0) {
    fprintf(stderr, "%s: not a %d x %d 8-bit PGM image\n", path, ZENTROVA_IMAGE_WIDTH,
            ZENTROVA_IMAGE_HEIGHT);
    return -1;
  }
  result = ExtractFeatures(pixels, ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT, feature);
  if (result != ZENTROVA_OK) {
    fprintf(stderr, "%s: no template (result %d)\n", path, (int)result);
    return -1;
  }
  return 0;
}

int main(int argc, char** argv) {
  uint8_t first[ZENTROVA_TEMPLATE_SIZE], second[ZENTROVA_TEMPLATE_SIZE];
  int32_t loaded = GetLibraryVersion(), score = 0, result;

  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: %s FIRST.pgm SECOND.pgm [RECORD.iso]\n", argv[0]);
    return 2;
  }
  /* Same major and minor version: the interface this program was built for. */
  if (loaded / 100 != ZENTROVA_VERSION / 100) {
    fprintf(stderr, "built against Zentrova %d, loaded %d\n", ZENTROVA_VERSION, (int)loaded);
    return 2;
  }
  printf("Zentrova %d.%d.%d\n", (int)(loaded / 10000), (int)(loaded / 100 % 100),
         (int)(loaded % 100));
  if (extract(argv[1], first) != 0 || extract(argv[2], second) != 0) return 2;

  if (argc == 4) {
    uint8_t record[ZENTROVA_EXPORT_MAX_SIZE];
    int32_t length = 0;
    FILE* out;
    if (ExportMinutiaRecord(first, ZENTROVA_FORMAT_ISO_19794_2, record, sizeof record, &length) !=
        ZENTROVA_OK) {
      fprintf(stderr, "export failed\n");
      return 2;
    }
    out = fopen(argv[3], "wb");
    if (out == NULL || fwrite(record, 1, (size_t)length, out) != (size_t)length ||
        fclose(out) != 0) {
      fprintf(stderr, "%s: cannot write\n", argv[3]);
      return 2;
    }
  }

  result = MatchFingerScore(first, second, 2, &score);
  printf("%s (result %d, score %d)\n", result == ZENTROVA_OK ? "match" : "no match", (int)result,
         (int)score);
  return result == ZENTROVA_OK ? 0 : 1;
}
