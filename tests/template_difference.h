// A readable account of how two templates differ, field by field, for tests
// that pin whole templates.
#pragma once

#include <cstdint>
#include <string>

namespace zentrova_test {

// The fields of two templates in the clear (480 bytes each) that differ, one
// line each ("minutia 3 y: 117 -> 118"); empty when the bytes are equal.
std::string TemplateDifferences(const uint8_t* expected, const uint8_t* actual);

// Every field of a template in the clear, one line each.
std::string TemplateFields(const uint8_t* feature);

}  // namespace zentrova_test
