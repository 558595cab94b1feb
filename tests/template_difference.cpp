/*
 * Turns packed template records into readable text, one line per field. A single walker reads the
 * same field from two records and hands its name and both values to a callback. The difference
 * listing prints the pairs that are unequal, while the full dump passes one record as both sides
 * and prints each value once.
 */
#include "template_difference.h"

#include <functional>
#include <sstream>
#include <string>

#include "template/feature_template.h"

namespace zentrova_test {
namespace {

using zentrova::ReadInt16;

// Calls field(name, expected value, actual value) for every field of the
// record, header first, then the singular points and minutiae.
void ForEachField(const uint8_t* a, const uint8_t* b,
                  const std::function<void(const std::string&, int, int)>& field) {
  const auto int16 = [&](const std::string& name, int offset) {
    field(name, ReadInt16(a, offset), ReadInt16(b, offset));
  };
  int16("pattern class", zentrova::kPatternClassOffset);
  int16("ridge density", zentrova::kRidgeDensityOffset);
  int16("singular count", zentrova::kSingularCountOffset);
  // The loops run over the full capacity, not the stored counts, so leftovers in unused slots are
  // reported too and a wrong count cannot steer the reads. Both buffers must therefore hold a
  // whole record.
  for (int i = 0; i < zentrova::kMaxSingularPoints; ++i) {
    const int at = zentrova::SingularPointOffset(i);
    const std::string name = "singular " + std::to_string(i);
    int16(name + " x", at + zentrova::kPointX);
    int16(name + " y", at + zentrova::kPointY);
    int16(name + " direction", at + zentrova::kPointDirection);
  }
  int16("reserved", zentrova::kReservedOffset);
  int16("ridge spacing", zentrova::kRidgeSpacingOffset);
  int16("minutia count", zentrova::kMinutiaCountOffset);
  for (int i = 0; i < zentrova::kMaxMinutiae; ++i) {
    const int at = zentrova::MinutiaOffset(i);
    const std::string name = "minutia " + std::to_string(i);
    int16(name + " x", at + zentrova::kMinutiaX);
    int16(name + " y", at + zentrova::kMinutiaY);
    field(name + " deviation", a[at + zentrova::kMinutiaDeviation],
          b[at + zentrova::kMinutiaDeviation]);
    // Byte 5 packs two fields, split here so that a difference names the half that changed: 0x47
    // gives kind 1 and anisotropy 7.
    field(name + " kind", a[at + zentrova::kMinutiaKindByte] >> 6,
          b[at + zentrova::kMinutiaKindByte] >> 6);
    field(name + " anisotropy", a[at + zentrova::kMinutiaKindByte] & 63,
          b[at + zentrova::kMinutiaKindByte] & 63);
    int16(name + " direction", at + zentrova::kMinutiaDirection);
  }
}

}  // namespace

std::string TemplateDifferences(const uint8_t* expected, const uint8_t* actual) {
  std::ostringstream out;
  ForEachField(expected, actual, [&](const std::string& name, int e, int a) {
    if (e != a) out << name << ": " << e << " -> " << a << "\n";
  });
  return out.str();
}

std::string TemplateFields(const uint8_t* feature) {
  std::ostringstream out;
  ForEachField(feature, feature, [&](const std::string& name, int value, int) {
    out << name << ": " << value << "\n";
  });
  return out.str();
}

}  // namespace zentrova_test
