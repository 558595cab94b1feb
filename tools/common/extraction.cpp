#include "extraction.h"

#include "template_files.h"
#include "tool_error.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

namespace {
void ZENTROVA_CALL CollectStage(const char* name, int32_t width, int32_t height,
                                const uint8_t* pixels, void* user) {
  static_cast<std::vector<StageImage>*>(user)->push_back(
      {name, width, height, std::vector<uint8_t>(pixels, pixels + size_t(width) * height)});
}
}  // namespace

Extraction ExtractFrame(std::vector<uint8_t> frame, bool keep_stages) {
  Extraction e;
  e.feature.assign(ZENTROVA_TEMPLATE_SIZE, 0);
  constexpr int kW = ZENTROVA_IMAGE_WIDTH, kH = ZENTROVA_IMAGE_HEIGHT;
  e.result = keep_stages ? ExtractFeaturesObserved(frame.data(), kW, kH, e.feature.data(),
                                                   CollectStage, &e.stages)
                         : ExtractFeatures(frame.data(), kW, kH, e.feature.data());
  return e;
}

void ThrowUnlessExtracted(const std::string& subject, int result) {
  if (result == ZENTROVA_OK) return;
  if (result == ZENTROVA_NO_MEMORY) throw ToolError(subject, "out of memory", kExitFailure);
  throw ToolError(subject,
                  std::string("extraction ") + ResultText(result) +
                      " (too poor an image, or no minutia found)",
                  kExitNegative);
}

}  // namespace zentrova_tools
