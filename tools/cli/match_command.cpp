// zentrova-cli match A B [--level N] [--explain] [--json]
// zentrova-cli match --record A B [--fmr 1e-2|1e-3|1e-4|1e-5] [--dpi N|auto] [--json]
// One-to-one comparison of two templates (or images, extracted first);
// --explain shows the terms the score is made of. Or of two whole-finger
// records (or images, their records extracted first): the record path is
// taken with --record or when either file is a record.
// Exit status 0 when they match, 1 when they do not, 2 on bad input.
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "commands.h"
#include "record_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/debug.h"
#include "zentrova/record.h"
#include "zentrova/template_fields.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

// Compares two inputs one to one, prints the verdict as text or JSON and sets the exit status from
// it. RunMatch chooses the path: one record file, or the flag, sends both inputs to
// RunRecordMatch, otherwise both become templates. The two paths decide differently: records match
// when the score reaches a threshold looked up here, templates when the library's result code is
// ZENTROVA_OK. Unusable input leaves by ToolError, before any verdict is printed.
struct MatchArguments {
  std::string first, second;
  int level = 2;
  FrameArguments frame;
  bool record = false;
  std::string fmr = "1e-3";
  bool json = false;
  bool explain = false;
};

void RunRecordMatch(const MatchArguments& args) {
  const FrameOptions options = args.frame.Options();
  // Both inputs are read with the same frame options, so one --dpi value has to suit both when
  // they are images.
  const Record a = RecordFromFile(args.first, options);
  const Record b = RecordFromFile(args.second, options);
  int32_t score = 0;
  const int32_t result =
      CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &score);
  // The result code does not say which record was at fault, so the error names both files.
  if (result != ZENTROVA_OK)
    throw ToolError(args.first + ", " + args.second, RecordResultText(result));
  const int threshold = RecordThresholdForFmr(args.fmr);
  // The threshold itself counts as a match: a score equal to it passes, one point less does not.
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

// The stop code is the index into the table, so the order of the texts must follow the codes: 0
// gives "scored to the end", 10 the verification text, and -1 or 11 "unknown". A new code needs
// its text at the matching position.
const char* StopText(int32_t stop) {
  static constexpr const char* kTexts[] = {
      "scored to the end",
      "the second template lists no minutia pair",
      "the singular points put the prints apart",
      "the similar pairs' sum is below the threshold",
      "the rotation-consistent sum is below the threshold",
      "no pair passed the position check",
      "the group leaders' sum is below the threshold",
      "the threshold was out of reach",
      "few minutiae and too few confirmed pairs",
      "enough confirmed pairs: the score as it stood",
      "the verification left the score below the threshold",
  };
  return stop >= 0 && stop < int32_t(std::size(kTexts)) ? kTexts[stop] : "unknown";
}

// The terms by name, in the order the comparison reaches them.
std::vector<std::pair<const char*, int32_t>> NamedTerms(const ZentrovaScoreTerms& t) {
  // Text and JSON output both draw on this list, so a term added here appears in both. The order
  // shows only in the text, since a nlohmann::json object sorts its keys. The score and the stop
  // code are left to RunMatch, which prints them separately.
  return {{"pass", t.pass},
          {"prealigned", t.prealigned},
          {"second_pairs", t.second_pairs},
          {"window_sum", t.window_sum},
          {"rotation_sum", t.rotation_sum},
          {"rotation_degrees", t.rotation_degrees},
          {"shift_x", t.shift_x},
          {"shift_y", t.shift_y},
          {"kept_after_crop", t.kept_after_crop},
          {"leaders", t.leaders},
          {"leader_sum", t.leader_sum},
          {"normalised", t.normalised},
          {"doubled", t.doubled},
          {"direction_agreed", t.direction_agreed},
          {"base", t.base},
          {"leader_shared", t.leader_shared},
          {"confirmed", t.confirmed},
          {"corresponding", t.corresponding},
          {"sharpness_x", t.sharpness_x},
          {"sharpness_y", t.sharpness_y},
          {"sharp_peak", t.sharp_peak},
          {"verified", t.verified},
          {"verification", t.verification},
          {"singular_proximity", t.singular_proximity}};
}

void RunMatch(const MatchArguments& args) {
  if (args.record || IsRecordFile(args.first) || IsRecordFile(args.second))
    return RunRecordMatch(args);
  const FrameOptions options = args.frame.Options();
  const Template a = TemplateFromFile(args.first, options);
  const Template b = TemplateFromFile(args.second, options);
  int32_t score = 0;
  // Zeroed so that the pass test further down reads 0 if the comparison fills in nothing.
  ZentrovaScoreTerms terms{};
  // Just one of the two calls runs, and each delivers its score in a different place: the
  // explained one in terms.score, the plain one in score.
  const int result = args.explain ? MatchFingerExplained(a.data(), b.data(), args.level, &terms)
                                  : MatchFingerScore(a.data(), b.data(), args.level, &score);
  // Brings the explained score into the common variable; without this, --explain would report 0.
  if (args.explain) score = terms.score;
  // The match rests on the result code, not on comparing score with the level's threshold. Every
  // other code takes the no-match branch, which prints its name and ends with kExitNegative.
  const bool match = result == ZENTROVA_OK;
  if (args.json) {
    nlohmann::json out = {{"first", args.first},
                          {"second", args.second},
                          {"level", args.level},
                          {"match", match},
                          {"score", score},
                          {"result", result},
                          {"result_text", match ? "match" : ZentrovaResultName(result)}};
    if (args.explain) {
      nlohmann::json named = nlohmann::json::object();
      for (const auto& [name, value] : NamedTerms(terms)) named[name] = value;
      // The number is for programs, the text for readers; StopText maps one to the other.
      named["stop"] = terms.stop;
      named["stop_text"] = StopText(terms.stop);
      out["terms"] = named;
    }
    PrintJson(out);
  } else {
    std::printf("level %d: %s (score %d, threshold %d)\n", args.level,
                match                         ? "match"
                : result == ZENTROVA_REJECTED ? "pattern classes incompatible"
                                              : ZentrovaResultName(result),
                score, GetLevelThreshold(args.level));
    // A pass of 0 suppresses the list in text output, while the JSON carries the terms whatever
    // the pass.
    if (args.explain && terms.pass != 0) {
      std::printf("  ended: %s\n", StopText(terms.stop));
      for (const auto& [name, value] : NamedTerms(terms)) std::printf("  %-18s %d\n", name, value);
    }
  }
  SetExitStatus(match ? kExitOk : kExitNegative);
}

}  // namespace

void RegisterMatchCommand(CLI::App& app) {
  // The callback's copy of the shared pointer keeps the arguments alive after this function
  // returns; CLI11 writes into them later, during the parse.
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
  // Only the record path reads this value; a template comparison goes by --level.
  AddFmrOption(command, args->fmr);
  AddJsonFlag(command, args->json);
  command->add_flag("--explain", args->explain,
                    "show the terms of the score (the pass whose score is reported)");
  command->callback([args] { RunMatch(*args); });
}

}  // namespace zentrova_cli
