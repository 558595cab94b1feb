// Exported template exchange: standard minutiae records and NBIS xyt text.
#include <array>
#include <cstring>

#include "interop/minutia_record.h"
#include "template/feature_template.h"
#include "template/template_keystream.h"
#include "zentrova/interop.h"

// Converts between the scrambled template and the exchange formats, in both directions by way of a
// decoded FeatureTemplate. Export unscrambles, validates, decodes and then writes the format;
// import reads the record, encodes it and scrambles the result. Both build their output in local
// buffers, so the caller's record or feature is written only on success.
static_assert(zentrova::kMaxExportSize == ZENTROVA_EXPORT_MAX_SIZE);

namespace {

// Returns false and leaves standard alone for any other format. The xyt text is not a record
// standard, so export tests for it first and import refuses it.
bool StandardOf(int32_t format, zentrova::MinutiaStandard& standard) {
  if (format == ZENTROVA_FORMAT_ISO_19794_2) {
    standard = zentrova::MinutiaStandard::kIso19794_2;
  } else if (format == ZENTROVA_FORMAT_ANSI_378) {
    standard = zentrova::MinutiaStandard::kAnsi378;
  } else {
    return false;
  }
  return true;
}

}  // namespace

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL ExportMinutiaRecord(const uint8_t* feature,
                                                                  int32_t format, uint8_t* record,
                                                                  int32_t capacity,
                                                                  int32_t* length) {
  if (feature == nullptr || length == nullptr) return ZENTROVA_INVALID;
  zentrova::MinutiaStandard standard{};
  const bool text = format == ZENTROVA_FORMAT_NBIS_XYT;
  if (!text && !StandardOf(format, standard)) return ZENTROVA_UNKNOWN_FORMAT;

  std::array<uint8_t, zentrova::kTemplateSize> clear;
  // Unscrambles into a local copy, because the caller's template is const and must stay scrambled.
  zentrova::ApplyKeystream(feature, clear.data(), zentrova::kTemplateSize);
  if (!zentrova::ValidateTemplate(clear.data())) return ZENTROVA_INVALID;
  zentrova::FeatureTemplate plain;
  zentrova::DecodeTemplate(clear.data(), plain);
  // Positions are checked on the decoded form, before either writer sees them; a failure gives the
  // same code as a failed validation.
  if (!zentrova::PositionsInImage(plain)) return ZENTROVA_INVALID;

  std::array<uint8_t, zentrova::kMaxExportSize> out;
  const int size = text ? zentrova::WriteXytText(plain, out.data())
                        : zentrova::WriteMinutiaRecord(plain, standard, out.data());
  *length = size;
  // The length is already set here, so a call with a null record learns the size it needs. For a
  // size of 200, a capacity of 199 fails and 200 succeeds.
  if (record == nullptr || capacity < size) return ZENTROVA_BUFFER_TOO_SMALL;
  std::memcpy(record, out.data(), static_cast<size_t>(size));
  return ZENTROVA_OK;
}

extern "C" ZENTROVA_API int32_t ZENTROVA_CALL ImportMinutiaRecord(const uint8_t* record,
                                                                  int32_t length, int32_t format,
                                                                  uint8_t* feature) {
  if (record == nullptr || feature == nullptr || length < 0) return ZENTROVA_INVALID;
  zentrova::MinutiaStandard standard{};
  if (!StandardOf(format, standard)) return ZENTROVA_UNKNOWN_FORMAT;
  zentrova::FeatureTemplate plain;
  const int result = zentrova::ReadMinutiaRecord(record, length, standard, plain);
  if (result != ZENTROVA_OK) return result;
  // Starts at zero, so a byte the encoder might leave alone is still defined when the whole
  // template is scrambled.
  std::array<uint8_t, zentrova::kTemplateSize> clear{};
  zentrova::EncodeTemplate(plain, clear.data());
  zentrova::ApplyKeystream(clear.data(), feature, zentrova::kTemplateSize);
  return ZENTROVA_OK;
}
