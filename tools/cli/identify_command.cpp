// zentrova-cli identify PROBE GALLERY... [--level N] [--top K] [--json]
// zentrova-cli identify --record PROBE GALLERY... [--top K] [--fmr R] [--dpi N|auto] [--json]
// One probe (image or template) against a gallery of templates given as
// files, folders of them or gallery directories of shards (see `gallery
// add`), on this machine's cores: the library's search order, the first match
// in that order (the answer of a sequential search) and the K best scores.
// A gallery directory's entries count in its order, named by identifier.
// Exit status 0 when a template matches, 1 when none does, 2 on bad input
// (unreadable gallery files and shards are reported and left out).
// With --record (taken anyway when the probe is a record file) the gallery
// is whole-finger records and the answer the ranked list of the search
// object: the K best records scoring at least the threshold of --fmr, best
// first, ties by gallery order; exit status 0 when one or more qualify.
// With --scheduler tcp://HOST:PORT the gallery is one gallery directory
// searched on that Dask cluster by `python3 -m zentrova.distributed`.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include <unistd.h>

#include "commands.h"
#include "distributed_search.h"
#include "exchange_files.h"
#include "gallery_search.h"
#include "gallery_shard.h"
#include "record_files.h"
#include "template_files.h"
#include "temporary_files.h"
#include "tool_error.h"
#include "zentrova/record.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

namespace fs = std::filesystem;
using namespace zentrova_tools;

struct IdentifyArguments {
  std::string probe;
  std::vector<std::string> gallery;
  int level = 2;
  size_t top = 5;
  FrameArguments frame;
  bool json = false;
  std::string scheduler;
  bool record = false;
  std::string fmr = "1e-3";
};

// The ranked record search on a search object of every core.
void RunRecordIdentify(const IdentifyArguments& args) {
  const Record probe = RecordFromFile(args.probe, args.frame.Options());
  std::unique_ptr<ZentrovaRecordGallery, void (*)(ZentrovaRecordGallery*)> gallery(
      CreateRecordGallery(), [](ZentrovaRecordGallery* g) { DestroyRecordGallery(g); });
  std::unique_ptr<ZentrovaSearch, void (*)(ZentrovaSearch*)> search(
      CreateSearch(0), [](ZentrovaSearch* s) { DestroySearch(s); });
  if (!gallery || !search) throw ToolError("identify", "out of memory", kExitFailure);
  std::vector<std::string> names;
  bool skipped = false;
  for (const std::string& file : RecordFilesIn(args.gallery)) {
    try {
      const Record record = ReadRecordFile(file);
      const int32_t added = AddRecordToGallery(gallery.get(), record.data(), int32_t(record.size()));
      if (added < 0) throw ToolError(file, RecordResultText(added));
      names.push_back(file);
    } catch (const ToolError& e) {
      std::fprintf(stderr, "zentrova-cli: %s (left out)\n", e.what());
      skipped = true;
    }
  }
  if (names.empty()) throw ToolError("identify", "the gallery holds no readable record");
  const int threshold = RecordThresholdForFmr(args.fmr);
  std::vector<int32_t> indices(std::max<size_t>(args.top, 1)), scores(indices.size());
  int32_t found = 0;
  const int32_t result =
      IdentifyRecordWith(search.get(), probe.data(), int32_t(probe.size()), gallery.get(),
                         threshold, int32_t(args.top), indices.data(), scores.data(), &found);
  if (result == ZENTROVA_NO_MEMORY) throw ToolError("identify", "out of memory", kExitFailure);
  if (result != ZENTROVA_OK) throw ToolError(args.probe, RecordResultText(result));
  if (args.json) {
    nlohmann::json best = nlohmann::json::array();
    for (int32_t k = 0; k < found; ++k)
      best.push_back({{"record", names[size_t(indices[size_t(k)])]},
                      {"index", indices[size_t(k)]},
                      {"score", scores[size_t(k)]}});
    PrintJson({{"probe", args.probe},
               {"record", true},
               {"fmr", args.fmr},
               {"threshold", threshold},
               {"gallery", names.size()},
               {"best", best}});
  } else {
    std::printf("%s: %d of %zu records score at least %d (FMR %s)\n", args.probe.c_str(), found,
                names.size(), threshold, args.fmr.c_str());
    for (int32_t k = 0; k < found; ++k)
      std::printf("  %5d  %s\n", scores[size_t(k)], names[size_t(indices[size_t(k)])].c_str());
  }
  SetExitStatus(skipped ? kExitBadInput : found > 0 ? kExitOk : kExitNegative);
}

// The search on a Dask cluster, by the Python package; the probe goes to it
// as a template file.
void RunIdentifyOnCluster(const IdentifyArguments& args) {
  if (args.gallery.size() != 1 || !fs::is_directory(args.gallery[0]))
    throw ToolError("--scheduler", "the gallery must be one gallery directory of shards");
  std::string probe_file = args.probe;
  std::string temporary;
  std::optional<TemporaryFile> registered;
  if (!IsTemplateFile(args.probe)) {
    const Template probe = TemplateFromFile(args.probe, args.frame.Options());
    temporary = (fs::temp_directory_path() / "zentrova-probe-XXXXXX").string();
    const int fd = mkstemp(temporary.data());
    if (fd >= 0) registered.emplace(temporary);
    if (fd < 0 || write(fd, probe.data(), probe.size()) != ssize_t(probe.size()))
      throw ToolError(temporary, "cannot write the probe's template");
    close(fd);
    probe_file = temporary;
  }
  std::vector<std::string> words = {"identify",
                                    "--scheduler",
                                    args.scheduler,
                                    "--level",
                                    std::to_string(args.level),
                                    "--best",
                                    std::to_string(args.top),
                                    "--label",
                                    args.probe};
  if (args.json) words.push_back("--json");
  words.push_back(args.gallery[0]);
  words.push_back(probe_file);
  int status = kExitFailure;
  try {
    status = RunDistributedModule(words);
  } catch (...) {
    if (!temporary.empty()) fs::remove(temporary);
    throw;
  }
  if (!temporary.empty()) fs::remove(temporary);
  SetExitStatus(status);
}

bool IsShardedGallery(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
    if (entry.path().extension() == ".zgi") return true;
  return false;
}

// The entries of a gallery directory in its order, named by identifier; an
// unreadable shard is reported and left out.
void ReadShardedGallery(const std::string& directory, std::vector<Template>& gallery,
                        std::vector<std::string>& names, bool& skipped) {
  GalleryContents contents;
  try {
    contents = OpenGallery(directory);
  } catch (const std::exception& e) {
    throw ToolError(directory, e.what());
  }
  auto report = [&](const std::string& shard, const std::string& reason) {
    std::fprintf(stderr, "zentrova-cli: %s: shard %s: %s (left out of the gallery)\n",
                 directory.c_str(), shard.c_str(), reason.c_str());
    skipped = true;
  };
  for (const ShardFault& fault : contents.faults) report(fault.shard, fault.reason);
  for (const ShardIndex& shard : contents.shards) {
    std::vector<uint8_t> templates;
    try {
      templates = LoadShardTemplates(shard);
    } catch (const ShardError& e) {
      report(e.shard(), e.reason());
      continue;
    }
    for (size_t i = 0; i < shard.entries.size(); ++i) {
      gallery.emplace_back(templates.begin() + long(i * kShardTemplateSize),
                           templates.begin() + long((i + 1) * kShardTemplateSize));
      names.push_back(shard.entries[i].identifier);
    }
  }
}

void RunIdentify(const IdentifyArguments& args) {
  if (!args.scheduler.empty()) return RunIdentifyOnCluster(args);
  if (args.record || IsRecordFile(args.probe)) return RunRecordIdentify(args);
  const Template probe = TemplateFromFile(args.probe, args.frame.Options());
  std::vector<std::string> names;
  bool skipped = false;
  std::vector<Template> gallery;
  for (const std::string& argument : args.gallery) {
    if (IsShardedGallery(argument)) {
      ReadShardedGallery(argument, gallery, names, skipped);
      continue;
    }
    bool unreadable = false;
    std::vector<Template> more = ReadTemplateFiles(TemplateFilesIn({argument}), names, unreadable);
    skipped = skipped || unreadable;
    gallery.insert(gallery.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
  }
  if (gallery.empty()) throw ToolError("identify", "the gallery holds no readable template");

  const GallerySearch search = SearchGallery(probe, gallery, args.level, args.top);
  auto hit_json = [&](const GalleryHit& hit) {
    return nlohmann::json{{"template", names[hit.index]},
                          {"index", hit.index},
                          {"position", hit.position},
                          {"score", hit.score},
                          {"match", hit.result == ZENTROVA_OK}};
  };
  if (args.json) {
    nlohmann::json best = nlohmann::json::array();
    for (const GalleryHit& hit : search.best) best.push_back(hit_json(hit));
    PrintJson({{"probe", args.probe},
               {"level", args.level},
               {"gallery", gallery.size()},
               {"match", search.first_match ? hit_json(*search.first_match) : nlohmann::json()},
               {"best", best}});
  } else {
    if (search.first_match)
      std::printf("%s: matches %s at level %d (score %d, tried %zu of %zu in search order)\n",
                  args.probe.c_str(), names[search.first_match->index].c_str(), args.level,
                  search.first_match->score, search.first_match->position + 1, gallery.size());
    else
      std::printf("%s: no match at level %d among %zu templates\n", args.probe.c_str(), args.level,
                  gallery.size());
    std::printf("best scores:\n");
    for (const GalleryHit& hit : search.best)
      std::printf("  %5d  %-5s %s\n", hit.score, hit.result == ZENTROVA_OK ? "match" : "",
                  names[hit.index].c_str());
  }
  SetExitStatus(skipped ? kExitBadInput : search.first_match ? kExitOk : kExitNegative);
}

}  // namespace

void RegisterIdentifyCommand(CLI::App& app) {
  auto args = std::make_shared<IdentifyArguments>();
  CLI::App* command = app.add_subcommand(
      "identify", "search a gallery of templates for a probe (image or template)");
  command->add_option("probe", args->probe, "image or template")->required();
  command
      ->add_option("gallery", args->gallery,
                   "template files, folders of them or gallery directories of shards")
      ->required();
  AddLevelOption(command, args->level);
  command->add_option("--top", args->top, "how many of the best scores to list")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->add_flag("--record", args->record,
                    "search whole-finger records (the probe may be an image: its record, at "
                    "500 dpi or --dpi); taken anyway when the probe is a record");
  AddFmrOption(command, args->fmr);
  command->add_option("--scheduler", args->scheduler,
                      "search on the Dask cluster of this scheduler (tcp://HOST:PORT) through "
                      "the installed Python package; the gallery is then one gallery directory");
  command->callback([args] { RunIdentify(*args); });
}

}  // namespace zentrova_cli
