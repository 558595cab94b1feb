// zentrova-cli dedup GALLERY... [--level N] [--threads N] [--json]
// Every pair of templates in a gallery (files or folders) that match each
// other at the level: the library's FindDuplicates on all cores, with a
// progress bar on a terminal. Pairs are listed in file order.
// Exit status 0 when some pair matches, 1 when none does, 2 on bad input
// (unreadable gallery files are reported and left out).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

#include "commands.h"
#include "parallel_work.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/search.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct DedupArguments {
  std::vector<std::string> gallery;
  int level = 2;
  int threads = 0;
  bool json = false;
};

struct Found {
  std::vector<std::tuple<int32_t, int32_t, int32_t>> pairs;  // first, second, score
  Progress* progress = nullptr;
};

int32_t ZENTROVA_CALL Report(void* user, int32_t first, int32_t second, int32_t score, int64_t,
                             int64_t) {
  Found& found = *static_cast<Found*>(user);
  if (first >= 0) {
    found.pairs.emplace_back(first, second, score);
  } else {
    found.progress->Advance();  // one report per first entry
  }
  return 0;
}

void RunDedup(const DedupArguments& args) {
  std::vector<std::string> names;
  bool skipped = false;
  const std::vector<Template> gallery =
      ReadTemplateFiles(TemplateFilesIn(args.gallery), names, skipped);
  if (gallery.empty()) throw ToolError("dedup", "the gallery holds no readable template");
  std::vector<uint8_t> packed;
  for (const Template& t : gallery) packed.insert(packed.end(), t.begin(), t.end());

  Found found;
  Progress progress("dedup", gallery.size() > 1 ? gallery.size() - 1 : 1, true);
  found.progress = &progress;
  const int32_t result = FindDuplicates(packed.data(), int32_t(gallery.size()), args.level,
                                        args.threads, Report, &found);
  progress.Finish();
  if (result == ZENTROVA_NO_MEMORY) throw ToolError("dedup", "out of memory", kExitFailure);
  if (result != ZENTROVA_OK) throw ToolError("dedup", ZentrovaResultName(result), kExitFailure);
  std::sort(found.pairs.begin(), found.pairs.end());

  if (args.json) {
    nlohmann::json pairs = nlohmann::json::array();
    for (const auto& [first, second, score] : found.pairs)
      pairs.push_back(
          {{"first", names[size_t(first)]}, {"second", names[size_t(second)]}, {"score", score}});
    PrintJson({{"level", args.level}, {"gallery", gallery.size()}, {"pairs", pairs}});
  } else {
    for (const auto& [first, second, score] : found.pairs)
      std::printf("%5d  %s  %s\n", score, names[size_t(first)].c_str(),
                  names[size_t(second)].c_str());
    std::printf("%zu matching pairs at level %d among %zu templates\n", found.pairs.size(),
                args.level, gallery.size());
  }
  SetExitStatus(skipped ? kExitBadInput : found.pairs.empty() ? kExitNegative : kExitOk);
}

}  // namespace

void RegisterDedupCommand(CLI::App& app) {
  auto args = std::make_shared<DedupArguments>();
  CLI::App* command = app.add_subcommand(
      "dedup", "list every pair of templates in a gallery that match each other");
  command->add_option("gallery", args->gallery, "template files or folders of them")->required();
  AddLevelOption(command, args->level);
  command->add_option("--threads", args->threads, "threads to compare on (0: every core)")
      ->check(CLI::Range(0, 1024))
      ->capture_default_str();
  AddJsonFlag(command, args->json);
  command->callback([args] { RunDedup(*args); });
}

}  // namespace zentrova_cli
