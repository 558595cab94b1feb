#include "match/merge/collect_feature.h"

#include <array>
#include <cstring>

#include "match/merge/merge_three_templates.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using Record = std::array<uint8_t, kTemplateSize>;

void CopyRecord(const uint8_t* from, Record& to) {
  std::memcpy(to.data(), from, kTemplateSize);
}

}  // namespace

int CollectFeature(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                   uint8_t* merged) {
  if (first == nullptr || second == nullptr || third == nullptr || merged == nullptr)
    return ZENTROVA_INVALID;
  std::array<Record, 3> clear;
  const uint8_t* inputs[] = {first, second, third};
  for (int k = 0; k < 3; ++k) ApplyKeystream(inputs[k], clear[k].data(), kTemplateSize);
  // The merge writes into a copy of merged, so that a refusal leaves the
  // caller's buffer alone (and merged may overlap an input).
  Record out;
  CopyRecord(merged, out);
  if (MergeThreeTemplates(clear[0].data(), clear[1].data(), clear[2].data(), out.data()) != 1)
    return ZENTROVA_INVALID;
  FeatureTemplate fused;
  DecodeTemplate(out.data(), fused);
  const bool any = fused.minutia_count >= 1;
  if (any) ApplyKeystream(out.data(), out.data(), kTemplateSize);
  std::memcpy(merged, out.data(), kTemplateSize);
  return any ? ZENTROVA_OK : ZENTROVA_INVALID;
}

}  // namespace zentrova
