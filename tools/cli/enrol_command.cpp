// zentrova-cli enrol A B C -o OUT.bin [--json]
// Three impressions of one finger (images or templates) merged into one
// enrolment template.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "output_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct EnrolArguments {
  std::vector<std::string> impressions;
  std::string output;
  FrameArguments frame;
  bool json = false;
};

void RunEnrol(const EnrolArguments& args) {
  // Resolved before the loop, so a bad --fit or --dpi value ends the command before any impression
  // is read.
  const FrameOptions options = args.frame.Options();
  std::vector<Template> impressions;
  nlohmann::json inputs = nlohmann::json::array();
  for (const std::string& file : args.impressions) {
    // Images and templates may be mixed: each file becomes a template here, and an image goes
    // through extraction with the same options as the others.
    impressions.push_back(TemplateFromFile(file, options));
    inputs.push_back({{"file", file}, {"template", TemplateJson(impressions.back(), false)}});
    if (!args.json) std::printf("%s: %s\n", file.c_str(), DescribeTemplate(impressions.back()).c_str());
  }
  Template merged(ZENTROVA_TEMPLATE_SIZE);
  // The fixed indices 0 to 2 rely on the parser having accepted exactly three impressions; nothing
  // in this function checks the count.
  const int result = CollectFeature(impressions[0].data(), impressions[1].data(),
                                    impressions[2].data(), merged.data());
  // A result other than OK ends the command before the output is written, with the status for a
  // negative answer rather than for bad input.
  if (result != ZENTROVA_OK)
    throw ToolError("enrol",
                    "merge refused: the impressions do not match each other well enough; take "
                    "them again",
                    kExitNegative);
  WriteFileAtomically(args.output, merged.data(), merged.size());
  if (args.json)
    PrintJson({{"impressions", inputs}, {"output", args.output}, {"template", TemplateJson(merged, false)}});
  else
    std::printf("merged: %s -> %s\n", DescribeTemplate(merged).c_str(), args.output.c_str());
}

}  // namespace

void RegisterEnrolCommand(CLI::App& app) {
  // Shared with the callback, because the options write into these fields during parsing, when
  // this function's own pointer is gone.
  auto args = std::make_shared<EnrolArguments>();
  CLI::App* command = app.add_subcommand(
      "enrol", "merge three impressions of one finger (images or templates) into one template");
  command->add_option("impressions", args->impressions, "three images or templates")
      ->required()
      ->expected(3);
  command->add_option("-o,--output", args->output, "merged template file")->required();
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunEnrol(*args); });
}

}  // namespace zentrova_cli
