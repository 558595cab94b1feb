// zentrova-cli match A B [--level N] [--json]
// One-to-one comparison of two templates (or images, extracted first).
// Exit status 0 when they match, 1 when they do not, 2 on bad input.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/template_fields.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct MatchArguments {
  std::string first, second;
  int level = 2;
  FrameArguments frame;
  bool json = false;
};

void RunMatch(const MatchArguments& args) {
  const FrameOptions options = args.frame.Options();
  const Template a = TemplateFromFile(args.first, options);
  const Template b = TemplateFromFile(args.second, options);
  int32_t score = 0;
  const int result = MatchFingerScore(a.data(), b.data(), args.level, &score);
  const bool match = result == ZENTROVA_OK;
  if (args.json) {
    PrintJson({{"first", args.first},
               {"second", args.second},
               {"level", args.level},
               {"match", match},
               {"score", score},
               {"result", result},
               {"result_text", match ? "match" : ZentrovaResultName(result)}});
  } else {
    std::printf("level %d: %s (score %d, threshold %d)\n", args.level,
                match                         ? "match"
                : result == ZENTROVA_REJECTED ? "pattern classes incompatible"
                                              : ZentrovaResultName(result),
                score, GetLevelThreshold(args.level));
  }
  SetExitStatus(match ? kExitOk : kExitNegative);
}

}  // namespace

void RegisterMatchCommand(CLI::App& app) {
  auto args = std::make_shared<MatchArguments>();
  CLI::App* command = app.add_subcommand(
      "match", "compare two templates (or images); exit 0 on a match, 1 on none, 2 on bad input");
  command->add_option("first", args->first, "template or image")->required();
  command->add_option("second", args->second, "template or image")->required();
  AddLevelOption(command, args->level);
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunMatch(*args); });
}

}  // namespace zentrova_cli
