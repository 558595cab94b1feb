// Records the images an extraction publishes, for tests and benchmarks that
// start from a stage's input on a real print.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "extract/extract_features.h"
#include "image/row_image.h"
#include "template/feature_template.h"

namespace zentrova_test {

struct StageRecording {
  int result = 0;
  std::vector<uint8_t> feature = std::vector<uint8_t>(zentrova::kTemplateSize);
  // The last image published under each stage name.
  std::map<std::string, zentrova::RowImage> images;

  // The image of `stage`, or null when the run ended before it.
  const zentrova::RowImage* Find(const std::string& stage) const {
    const auto found = images.find(stage);
    return found == images.end() ? nullptr : &found->second;
  }
};

inline void ZENTROVA_CALL RecordStage(const char* stage, int32_t width, int32_t height,
                                      const uint8_t* pixels, void* user) {
  zentrova::RowImage image = *zentrova::NewRowImage(width, height);
  zentrova::LoadRowImage(image, pixels);
  static_cast<StageRecording*>(user)->images.insert_or_assign(stage, std::move(image));
}

// Extracts a 280 x 320 image (the buffer is copied) and keeps every stage.
inline StageRecording RecordStages(std::vector<uint8_t> image) {
  StageRecording recording;
  recording.result = zentrova::ExtractFeatures(image.data(), recording.feature.data(),
                                               zentrova::StageObserver{RecordStage, &recording});
  return recording;
}

}  // namespace zentrova_test
