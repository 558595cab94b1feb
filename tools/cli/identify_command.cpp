// zentrova-cli identify PROBE GALLERY... [--level N] [--top K] [--json]
// One probe (image or template) against a gallery of templates given as
// files, folders of them or gallery directories of shards (see `gallery
// add`), on this machine's cores: the library's search order, the first match
// in that order (the answer of a sequential search) and the K best scores.
// A gallery directory's entries count in its order, named by identifier.
// Exit status 0 when a template matches, 1 when none does, 2 on bad input
// (unreadable gallery files and shards are reported and left out).
// With --scheduler tcp://HOST:PORT the gallery is one gallery directory
// searched on that Dask cluster by `python3 -m zentrova.distributed`.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "commands.h"
#include "distributed_search.h"
#include "gallery_search.h"
#include "gallery_shard.h"
#include "template_files.h"
#include "tool_error.h"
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
};

// The search on a Dask cluster, by the Python package; the probe goes to it
// as a template file.
void RunIdentifyOnCluster(const IdentifyArguments& args) {
  if (args.gallery.size() != 1 || !fs::is_directory(args.gallery[0]))
    throw ToolError("--scheduler", "the gallery must be one gallery directory of shards");
  std::string probe_file = args.probe;
  std::string temporary;
  if (!IsTemplateFile(args.probe)) {
    const Template probe = TemplateFromFile(args.probe, args.frame.Options());
    temporary = (fs::temp_directory_path() / "zentrova-probe-XXXXXX").string();
    const int fd = mkstemp(temporary.data());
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
  command->add_option("--scheduler", args->scheduler,
                      "search on the Dask cluster of this scheduler (tcp://HOST:PORT) through "
                      "the installed Python package; the gallery is then one gallery directory");
  command->callback([args] { RunIdentify(*args); });
}

}  // namespace zentrova_cli
