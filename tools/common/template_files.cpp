#include "template_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "extraction.h"
#include "image_decoding.h"
#include "template/feature_template.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

namespace fs = std::filesystem;
using zentrova::ReadInt16;

Template ReadTemplateFile(const std::string& path) {
  std::ifstream in = OpenInputFile(path, "a template file");
  Template t(ZENTROVA_TEMPLATE_SIZE + 1);
  in.read(reinterpret_cast<char*>(t.data()), std::streamsize(t.size()));
  const size_t got = size_t(in.gcount());
  if (got != ZENTROVA_TEMPLATE_SIZE)
    throw ToolError(path, (got > ZENTROVA_TEMPLATE_SIZE ? std::string("longer than")
                                                        : std::to_string(got) + " bytes, not") +
                              " a " + std::to_string(ZENTROVA_TEMPLATE_SIZE) + "-byte template");
  t.resize(ZENTROVA_TEMPLATE_SIZE);
  if (!zentrova::ValidateTemplate(ClearTemplate(t).data()))
    throw ToolError(path, "template fails validation (corrupt, or not a template)");
  return t;
}

bool IsTemplateFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == ZENTROVA_TEMPLATE_SIZE &&
         !LooksLikeImage(path);
}

std::vector<std::string> TemplateFilesIn(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    std::error_code ec;
    if (!fs::is_directory(argument, ec)) {
      files.push_back(argument);
      continue;
    }
    std::vector<std::string> inside;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec))
      if (IsTemplateFile(entry.path().string())) inside.push_back(entry.path().string());
    if (inside.empty()) throw ToolError(argument, "folder holds no template files");
    std::sort(inside.begin(), inside.end());
    files.insert(files.end(), inside.begin(), inside.end());
  }
  return files;
}

std::vector<Template> ReadTemplateFiles(const std::vector<std::string>& files,
                                        std::vector<std::string>& names, bool& unreadable) {
  std::vector<Template> templates;
  unreadable = false;
  for (const std::string& file : files) {
    try {
      templates.push_back(ReadTemplateFile(file));
      names.push_back(file);
    } catch (const ToolError& error) {
      std::fprintf(stderr, "zentrova-cli: %s (left out of the gallery)\n", error.what());
      unreadable = true;
    }
  }
  return templates;
}

Template ClearTemplate(const Template& scrambled) {
  Template t = scrambled;
  Encoder(t.data(), int32_t(t.size()));
  return t;
}

TemplateFields ReadFields(const Template& clear) {
  const uint8_t* t = clear.data();
  TemplateFields f;
  f.pattern_class = ReadInt16(t, zentrova::kPatternClassOffset);
  f.ridge_density = ReadInt16(t, zentrova::kRidgeDensityOffset);
  f.ridge_spacing = ReadInt16(t, zentrova::kRidgeSpacingOffset);
  const int points = std::clamp<int>(ReadInt16(t, zentrova::kSingularCountOffset), 0,
                                     zentrova::kMaxSingularPoints);
  for (int i = 0; i < points; ++i) {
    const uint8_t* p = t + zentrova::SingularPointOffset(i);
    f.singular_points.push_back({ReadInt16(p, zentrova::kPointX), ReadInt16(p, zentrova::kPointY),
                                 ReadInt16(p, zentrova::kPointDirection)});
  }
  const int count =
      std::clamp<int>(ReadInt16(t, zentrova::kMinutiaCountOffset), 0, zentrova::kMaxMinutiae);
  for (int i = 0; i < count; ++i) {
    const uint8_t* m = t + zentrova::MinutiaOffset(i);
    const uint8_t kind = m[zentrova::kMinutiaKindByte];
    f.minutiae.push_back({ReadInt16(m, zentrova::kMinutiaX), ReadInt16(m, zentrova::kMinutiaY),
                          ReadInt16(m, zentrova::kMinutiaDirection),
                          (kind >> 6) == zentrova::kKindBifurcation, m[zentrova::kMinutiaDeviation],
                          kind & 63});
  }
  return f;
}

std::string DescribeTemplate(const Template& scrambled) {
  const TemplateFields f = ReadFields(ClearTemplate(scrambled));
  char text[160];
  std::snprintf(text, sizeof text,
                "%2zu minutiae, class %d, ridge density %3d, spacing %3d, %zu singular",
                f.minutiae.size(), f.pattern_class, f.ridge_density, f.ridge_spacing,
                f.singular_points.size());
  return text;
}

nlohmann::json TemplateJson(const Template& scrambled, bool with_minutiae) {
  const TemplateFields f = ReadFields(ClearTemplate(scrambled));
  nlohmann::json j = {{"minutiae", f.minutiae.size()},
                      {"pattern_class", f.pattern_class},
                      {"ridge_density", f.ridge_density},
                      {"ridge_spacing", f.ridge_spacing},
                      {"singular_points", f.singular_points.size()}};
  if (with_minutiae) {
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

Template TemplateFromFile(const std::string& path, const FrameOptions& options) {
  // Anything that does not start like an image is taken for a template, so
  // that a wrong size or content is reported as such.
  if (!LooksLikeImage(path)) return ReadTemplateFile(path);
  Extraction e = ExtractFrame(LoadFrame(path, options).pixels, false);
  ThrowUnlessExtracted(path, e.result);
  return e.feature;
}

}  // namespace zentrova_tools
