// Template files (the library's 480-byte scrambled records) for the tools:
// reading with checks, their fields for people and for JSON, and templates
// from either kind of input file.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_loading.h"

namespace zentrova_tools {

using Template = std::vector<uint8_t>;  // always ZENTROVA_TEMPLATE_SIZE bytes, scrambled

// Reads a template file: exactly 480 bytes that pass the library's
// validation once unscrambled. Throws ToolError naming the file.
Template ReadTemplateFile(const std::string& path);

// True when the file is 480 bytes long and does not start like an image.
bool IsTemplateFile(const std::string& path);

// The template files named by command-line arguments: files as they are,
// folders by their template files in name order. Throws ToolError for a
// folder without any.
std::vector<std::string> TemplateFilesIn(const std::vector<std::string>& arguments);

// Reads the listed template files; each unreadable one is reported on stderr
// and left out. names receives the files read; unreadable becomes true when
// any was left out.
std::vector<Template> ReadTemplateFiles(const std::vector<std::string>& files,
                                        std::vector<std::string>& names, bool& unreadable);

struct SingularPointField {
  int x, y, direction;
};
struct MinutiaField {
  int x, y, direction;
  bool bifurcation;
  int deviation, anisotropy;
};
struct TemplateFields {
  int pattern_class = 0;
  int ridge_density = 0;
  int ridge_spacing = 0;
  std::vector<SingularPointField> singular_points;
  std::vector<MinutiaField> minutiae;
};

// The fields of a scrambled template, as the library reads them (counts
// clamped to the record).
TemplateFields ReadFields(const Template& scrambled);

// One line: minutia count, class, ridge values, singular points.
std::string DescribeTemplate(const Template& scrambled);
// The fields as JSON; with_minutiae adds every minutia and singular point.
nlohmann::json TemplateJson(const Template& scrambled, bool with_minutiae);

// The score thresholds of the security levels 0..4, from the library.
std::array<int, 5> LevelThresholds();

// A template from a file that is either a template or an image (extracted
// with the frame options). Throws ToolError: bad input, or kExitNegative when
// the image is rejected by the extraction.
Template TemplateFromFile(const std::string& path, const FrameOptions& options);

}  // namespace zentrova_tools
