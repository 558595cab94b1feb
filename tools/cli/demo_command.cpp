// zentrova-cli demo [SAMPLES [OUT]] [--json]
// Extracts every sample print with pictures of its stages and minutiae,
// compares every pair at level 2 and orders the gallery for a search.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "commands.h"
#include "extraction.h"
#include "pictures.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

namespace fs = std::filesystem;
using namespace zentrova_tools;

// Both default folders are relative, so they resolve against the directory the program is started
// in.
struct DemoArguments {
  std::string samples = "samples";
  std::string out = "out/demo";
  bool json = false;
};

// Fills names and templates side by side from the sample images, then uses them twice: for a
// square table of scores and for a search order with the first template as the probe.
void RunDemo(const DemoArguments& args) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error_code overload a missing folder counts as no directory, so it ends in the
  // ToolError below, as an empty folder does.
  if (fs::is_directory(args.samples, ec))
    for (const auto& entry : fs::directory_iterator(args.samples))
      if (LooksLikeImage(entry.path().string())) files.push_back(entry.path());
  // Directory order is unspecified; sorting fixes the rows of the table and which sample becomes
  // the probe.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw ToolError(args.samples, "no images in this folder");
  if (!args.json)
    std::printf("Extracting %zu sample prints from %s (stage pictures in %s)\n", files.size(),
                args.samples.c_str(), args.out.c_str());
  std::vector<std::string> names;
  std::vector<Template> templates;
  nlohmann::json samples = nlohmann::json::array();
  for (const fs::path& file : files) {
    const Frame frame = LoadFrame(file.string(), {});
    Extraction e = ExtractFrame(frame.pixels, true);
    const fs::path dir = fs::path(args.out) / file.stem();
    // Stage pictures are written for failed extractions too, while the overlay needs the minutiae
    // of a successful one.
    WriteStagePictures(dir.string(), e.stages);
    if (e.result == ZENTROVA_OK)
      WriteMinutiaeOverlay((dir / "minutiae.png").string(), frame.pixels, e.feature);
    nlohmann::json sample = {{"name", file.stem().string()}, {"result", ZentrovaResultName(e.result)}};
    if (e.result == ZENTROVA_OK) sample["template"] = TemplateJson(e.feature, false);
    samples.push_back(sample);
    if (!args.json)
      std::printf("  %-12s %-9s %s\n", file.stem().string().c_str(), ZentrovaResultName(e.result),
                  e.result == ZENTROVA_OK ? DescribeTemplate(e.feature).c_str() : "");
    // A failed sample stays in the JSON list but enters neither vector, so names[i] keeps naming
    // templates[i].
    if (e.result != ZENTROVA_OK) continue;
    names.push_back(file.stem().string());
    // The move comes last because the JSON and the printed description above still read the
    // feature.
    templates.push_back(std::move(e.feature));
  }
  // Everything below relies on at least one template: templates[0] and names[0] are read without a
  // check.
  if (templates.empty()) throw ToolError(args.samples, "no sample gave a template", kExitNegative);

  if (!args.json) {
    std::printf("\nComparison scores at security level 2 (* = match):\n%12s", "");
    for (const std::string& name : names) std::printf(" %10s", name.c_str());
    std::printf("\n");
  }
  nlohmann::json scores = nlohmann::json::array();
  for (size_t i = 0; i < templates.size(); ++i) {
    if (!args.json) std::printf("%12s", names[i].c_str());
    nlohmann::json row = nlohmann::json::array();
    // Every ordered pair is compared, each template with itself included, so 3 templates give 9
    // scores.
    for (size_t j = 0; j < templates.size(); ++j) {
      int32_t score = 0;
      const int r = MatchFingerScore(templates[i].data(), templates[j].data(), 2, &score);
      row.push_back(score);
      // The star follows the result code, not the number printed beside it.
      if (!args.json) std::printf(" %9d%s", score, r == ZENTROVA_OK ? "*" : " ");
    }
    scores.push_back(row);
    if (!args.json) std::printf("\n");
  }

  // The search takes the templates as one contiguous block, and each index it returns is a
  // position in that block, hence also in names.
  std::vector<uint8_t> gallery;
  for (const Template& t : templates) gallery.insert(gallery.end(), t.begin(), t.end());
  std::vector<int32_t> order(templates.size());
  const int r =
      GetSortedIndex(templates[0].data(), gallery.data(), int32_t(templates.size()), order.data());
  // Stays an empty array when the ordering fails; the text output then shows the result name.
  nlohmann::json search = nlohmann::json::array();
  if (r == ZENTROVA_OK)
    for (int32_t index : order) search.push_back(names[size_t(index)]);
  if (args.json) {
    PrintJson({{"samples", samples},
               {"names", names},
               {"scores_level_2", scores},
               {"search_order_for", names[0]},
               {"search_order", search},
               {"pictures", args.out}});
    return;
  }
  std::printf("\nSearch order for %s over the gallery (%s):", names[0].c_str(), ZentrovaResultName(r));
  for (const auto& name : search) std::printf(" %s", name.get<std::string>().c_str());
  std::printf("\n\nPictures: %s/<sample>/stages.png (every stage), minutiae.png (the template)\n",
              args.out.c_str());
}

}  // namespace

void RegisterDemoCommand(CLI::App& app) {
  auto args = std::make_shared<DemoArguments>();
  CLI::App* command = app.add_subcommand(
      "demo", "extract, compare and order the bundled samples, with pictures of every stage");
  command->add_option("samples", args->samples, "folder of sample images")->capture_default_str();
  command->add_option("out", args->out, "folder for the pictures")->capture_default_str();
  AddJsonFlag(command, args->json);
  // The callback runs after this function has returned, so its copy of the shared pointer keeps
  // the option values alive.
  command->callback([args] { RunDemo(*args); });
}

}  // namespace zentrova_cli
