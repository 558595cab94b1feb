#include <vector>

#include "fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

int FuzzExtractFeatures(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> image(ZENTROVA_IMAGE_WIDTH * ZENTROVA_IMAGE_HEIGHT);
  for (size_t i = 0; i < image.size(); ++i) image[i] = data[i % size];
  const std::vector<uint8_t> input = image;
  uint8_t feature[ZENTROVA_TEMPLATE_SIZE];
  const int result =
      ExtractFeatures(image.data(), ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT, feature);
  // A successful extraction hands the caller's image back as it came in.
  if (result == 1 && image != input) __builtin_trap();
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzExtractFeatures)
