/*
 * Loads templates, checks them and unpacks their fields for text and JSON output. ReadTemplateFile
 * is the gate for template files: size first, then the library's validation. Templates stay
 * scrambled in memory, and ReadFields has the library decode them whenever DescribeTemplate or
 * TemplateJson needs values. TemplateFromFile also accepts images, which go through frame loading
 * and extraction instead.
 */
#include "template_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "argument_files.h"
#include "extraction.h"
#include "image_decoding.h"
#include "tool_error.h"
#include "zentrova/template_fields.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

namespace fs = std::filesystem;

Template ReadTemplateFile(const std::string& path) {
  std::ifstream in = OpenInputFile(path, "a template file");
  // One byte more than a template, so that a longer file shows itself without being read whole:
  // 481 bytes read means too long, 300 is reported as a count.
  Template t(ZENTROVA_TEMPLATE_SIZE + 1);
  in.read(reinterpret_cast<char*>(t.data()), std::streamsize(t.size()));
  const size_t got = size_t(in.gcount());
  if (got != ZENTROVA_TEMPLATE_SIZE)
    throw ToolError(path, (got > ZENTROVA_TEMPLATE_SIZE ? std::string("longer than")
                                                        : std::to_string(got) + " bytes, not") +
                              " a " + std::to_string(ZENTROVA_TEMPLATE_SIZE) + "-byte template");
  // Drops the extra byte, restoring the exact size that Template promises.
  t.resize(ZENTROVA_TEMPLATE_SIZE);
  ZentrovaTemplateFields fields;
  // The fields are discarded here; only whether the library accepts the template matters.
  if (GetTemplateFields(t.data(), &fields) != ZENTROVA_OK)
    throw ToolError(path, "template fails validation (corrupt, or not a template)");
  return t;
}

// With the error code a missing file gives false instead of an exception. The content is not
// validated, so ReadTemplateFile may still refuse a file that passes here.
bool IsTemplateFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == ZENTROVA_TEMPLATE_SIZE &&
         !LooksLikeImage(path);
}

std::vector<std::string> TemplateFilesIn(const std::vector<std::string>& arguments) {
  return FilesInArguments(
      arguments,
      [](const fs::directory_entry& entry) { return IsTemplateFile(entry.path().string()); },
      "folder holds no template files");
}

// One bad file does not stop the rest. names is appended to and not cleared, so pass it empty if
// its indexes are to match those of the returned templates.
std::vector<Template> ReadTemplateFiles(const std::vector<std::string>& files,
                                        std::vector<std::string>& names, bool& unreadable) {
  std::vector<Template> templates;
  unreadable = false;
  for (const std::string& file : files) {
    try {
      // Reading comes before the name is added: when it throws, neither list grows and the two
      // stay in step.
      templates.push_back(ReadTemplateFile(file));
      names.push_back(file);
    } catch (const ToolError& error) {
      std::fprintf(stderr, "zentrova-cli: %s (left out of the gallery)\n", error.what());
      unreadable = true;
    }
  }
  return templates;
}

// Expects a template the library accepts, such as one from ReadTemplateFile, since the result code
// is not looked at here. The counts bound the loops over the library's arrays, and the values are
// copied into vectors of just that length.
TemplateFields ReadFields(const Template& scrambled) {
  ZentrovaTemplateFields raw;
  GetTemplateFields(scrambled.data(), &raw);
  TemplateFields f;
  f.pattern_class = raw.pattern_class;
  f.ridge_density = raw.ridge_density;
  f.ridge_spacing = raw.ridge_spacing;
  for (int i = 0; i < raw.singular_count; ++i) {
    const ZentrovaSingularPoint& p = raw.singular_points[i];
    f.singular_points.push_back({p.x, p.y, p.direction});
  }
  for (int i = 0; i < raw.minutia_count; ++i) {
    const ZentrovaMinutia& m = raw.minutiae[i];
    // Kind 1 is a bifurcation; any other value is shown as an ending.
    f.minutiae.push_back({m.x, m.y, m.direction, m.kind == 1, m.deviation, m.anisotropy});
  }
  return f;
}

std::array<int, 5> LevelThresholds() {
  std::array<int, 5> thresholds{};
  // The level is both the library's argument and the index, so element 0 belongs to level 0.
  for (int level = 0; level < 5; ++level) thresholds[size_t(level)] = GetLevelThreshold(level);
  return thresholds;
}

std::string DescribeTemplate(const Template& scrambled) {
  const TemplateFields f = ReadFields(scrambled);
  // snprintf stops at the buffer's end and still terminates the text, so large values could
  // shorten the line but not overrun it.
  char text[160];
  std::snprintf(text, sizeof text,
                "%2zu minutiae, class %d, ridge density %3d, spacing %3d, %zu singular",
                f.minutiae.size(), f.pattern_class, f.ridge_density, f.ridge_spacing,
                f.singular_points.size());
  return text;
}

// The keys "minutiae" and "singular_points" hold counts whether or not the details are asked for;
// the lists go under keys of their own, so readers of the short form can also read the long one.
nlohmann::json TemplateJson(const Template& scrambled, bool with_minutiae) {
  const TemplateFields f = ReadFields(scrambled);
  nlohmann::json j = {{"minutiae", f.minutiae.size()},
                      {"pattern_class", f.pattern_class},
                      {"ridge_density", f.ridge_density},
                      {"ridge_spacing", f.ridge_spacing},
                      {"singular_points", f.singular_points.size()}};
  if (with_minutiae) {
    // Created as arrays explicitly, so that a template without singular points yields [] and not
    // null.
    nlohmann::json points = nlohmann::json::array(), minutiae = nlohmann::json::array();
    for (const SingularPointField& p : f.singular_points)
      points.push_back({{"x", p.x}, {"y", p.y}, {"direction", p.direction}});
    for (const MinutiaField& m : f.minutiae)
      minutiae.push_back({{"x", m.x},
                          {"y", m.y},
                          {"direction", m.direction},
                          {"kind", m.bifurcation ? "bifurcation" : "ending"},
                          {"deviation", m.deviation},
                          {"anisotropy", m.anisotropy}});
    j["singular_point_list"] = points;
    j["minutia_list"] = minutiae;
  }
  return j;
}

// The options matter for images only; a template is returned as read.
Template TemplateFromFile(const std::string& path, const FrameOptions& options) {
  // Anything that does not start like an image is taken for a template, so
  // that a wrong size or content is reported as such.
  if (!LooksLikeImage(path)) return ReadTemplateFile(path);
  Extraction e = ExtractFrame(LoadFrame(path, options).pixels, false);
  // Must come before the feature is returned: a rejected image leaves by exception, so callers
  // never receive its feature bytes.
  ThrowUnlessExtracted(path, e.result);
  return e.feature;
}

}  // namespace zentrova_tools
