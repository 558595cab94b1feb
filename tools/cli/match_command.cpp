// zentrova-cli match A B [--level N] [--json]
// zentrova-cli match --record A B [--fmr 1e-2|1e-3|1e-4|1e-5] [--dpi N|auto] [--json]
// One-to-one comparison of two templates (or images, extracted first), or
// of two whole-finger records (or images, their records extracted first):
// the record path is taken with --record or when either file is a record.
// Exit status 0 when they match, 1 when they do not, 2 on bad input.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "record_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/record.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct MatchArguments {
  std::string first, second;
  int level = 2;
  FrameArguments frame;
  bool record = false;
  std::string fmr = "1e-3";
  bool json = false;
};

void RunRecordMatch(const MatchArguments& args) {
  const FrameOptions options = args.frame.Options();
  const Record a = RecordFromFile(args.first, options);
  const Record b = RecordFromFile(args.second, options);
  int32_t score = 0;
  const int32_t result =
      CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &score);
  if (result != ZENTROVA_OK)
    throw ToolError(args.first + ", " + args.second, RecordResultText(result));
  const int threshold = RecordThresholdForFmr(args.fmr);
  const bool match = score >= threshold;
  if (args.json) {
    PrintJson({{"first", args.first},
               {"second", args.second},
               {"record", true},
               {"fmr", args.fmr},
               {"threshold", threshold},
               {"match", match},
               {"score", score}});
  } else {
    std::printf("records: %s (score %d, threshold %d for FMR %s)\n", match ? "match" : "no match",
                score, threshold, args.fmr.c_str());
  }
  SetExitStatus(match ? kExitOk : kExitNegative);
}

void RunMatch(const MatchArguments& args) {
  if (args.record || IsRecordFile(args.first) || IsRecordFile(args.second))
    return RunRecordMatch(args);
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
               {"result_text", match ? "match" : ResultText(result)}});
  } else {
    std::printf("level %d: %s (score %d, threshold %d)\n", args.level,
                match                         ? "match"
                : result == ZENTROVA_REJECTED ? "pattern classes incompatible"
                                              : ResultText(result),
                score, kLevelThresholds[size_t(args.level)]);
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
  command->add_flag("--record", args->record,
                    "compare whole-finger records (images: their records, at 500 dpi or --dpi); "
                    "taken anyway when a file is a record");
  AddFmrOption(command, args->fmr);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunMatch(*args); });
}

}  // namespace zentrova_cli
