// The images an extraction publishes as row images, for tests and benchmarks
// that start from a stage's input on a real print.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../tools/common/stage_images.h"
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

// Extracts a 280 x 320 image (the buffer is copied) and keeps every stage.
inline StageRecording RecordStages(std::vector<uint8_t> image) {
  StageRecording recording;
  zentrova_tools::StageRecorder recorder;
  recording.result = recorder.Extract(image.data(), recording.feature.data());
  for (const zentrova_tools::StageImage& stage : recorder.stages) {
    zentrova::RowImage row = *zentrova::NewRowImage(stage.width, stage.height);
    zentrova::LoadRowImage(row, stage.pixels.data());
    recording.images.insert_or_assign(stage.name, std::move(row));
  }
  return recording;
}

}  // namespace zentrova_test
