// The images an extraction hands its observer, kept in the order they come:
// the command line draws them as stage pictures, the tests and benchmarks
// start later stages from them. Header only and over the library's public
// interface alone, so that builds without the tool code (Windows) use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

struct StageImage {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

struct StageRecorder {
  // In the order published; a stage that publishes twice is here twice.
  std::vector<StageImage> stages;

  // The last image published under `name`, or null when the run ended
  // before that stage.
  const StageImage* Find(std::string_view name) const {
    for (auto it = stages.rbegin(); it != stages.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  // The observer of ExtractFeaturesObserved, with the recorder as its user
  // pointer: the pixels are valid only during the call, so they are copied.
  static void ZENTROVA_CALL Record(const char* stage, int32_t width, int32_t height,
                                   const uint8_t* pixels, void* user) {
    static_cast<StageRecorder*>(user)->stages.push_back(
        {stage, width, height,
         std::vector<uint8_t>(pixels, pixels + std::size_t(width) * std::size_t(height))});
  }

  // ExtractFeaturesObserved on a 280 x 320 image (changed in place as by
  // ExtractFeatures) into a 480-byte template, recording every stage.
  int32_t Extract(uint8_t* image, uint8_t* feature) {
    return ExtractFeaturesObserved(image, ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT, feature,
                                   &Record, this);
  }
};

}  // namespace zentrova_tools
