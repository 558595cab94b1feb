/*
 * Runs the library's extraction on a frame, with or without recorded stages, and leaves it to a
 * second function to turn a bad result code into an exception.
 */
#include "extraction.h"

#include "template_files.h"
#include "tool_error.h"

#include <utility>
#include "zentrova/zentrova.h"

namespace zentrova_tools {

Extraction ExtractFrame(std::vector<uint8_t> frame, bool keep_stages) {
  Extraction e;
  e.feature.assign(ZENTROVA_TEMPLATE_SIZE, 0);
  if (!keep_stages) {
    e.result = ExtractFeatures(frame.data(), ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT,
                               e.feature.data());
    return e;
  }
  StageRecorder recorder;
  e.result = recorder.Extract(frame.data(), e.feature.data());
  // The stages are kept whatever the result, so those of a rejected frame can still be shown.
  e.stages = std::move(recorder.stages);
  return e;
}

void ThrowUnlessExtracted(const std::string& subject, int result) {
  if (result == ZENTROVA_OK) return;
  if (result == ZENTROVA_NO_MEMORY) throw ToolError(subject, "out of memory", kExitFailure);
  throw ToolError(
      subject,
      std::string("extraction ") + ZentrovaResultName(result) + " (too poor an image, or no minutia found)",
      kExitNegative);
}

}  // namespace zentrova_tools
