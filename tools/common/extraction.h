// Extraction of a 280 x 320 frame for the tools, optionally keeping the image
// of every stage for pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stage_images.h"

namespace zentrova_tools {

struct Extraction {
  int result = 0;                  // the library's result code
  std::vector<uint8_t> feature;    // 480 bytes, scrambled when result is 1
  std::vector<StageImage> stages;  // in the order published, when kept
};

Extraction ExtractFrame(std::vector<uint8_t> frame, bool keep_stages);

// Throws ToolError for a result other than 1: kExitNegative for a rejected
// image, kExitFailure when memory ran out.
void ThrowUnlessExtracted(const std::string& subject, int result);

}  // namespace zentrova_tools
