// zentrova-cli gallery add|remove|replace|compact|list|verify: galleries on
// disk as shards of templates (see tools/common/gallery_shard.h), which
// `identify` searches on this machine and the distributed search on a cluster.
//   gallery add DIR INPUT... [--ids FILE] [--shard-size N]
//   gallery remove DIR ID...
//   gallery replace DIR ID INPUT
//   gallery compact DIR [--shard-size N]
//   gallery list DIR [--entries] [--json]
//   gallery verify DIR [--json]
// Updates write new shards, then retire the old ones: a gallery stays whole
// whenever the program is stopped. Exit status 0 done (verify: every shard
// sound); 2 bad input, nothing written (add, remove, replace) or faults found
// (list, verify; the faults are named).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "commands.h"
#include "gallery_shard.h"
#include "template_files.h"
#include "tool_error.h"

namespace zentrova_cli {

namespace {

namespace fs = std::filesystem;
using namespace zentrova_tools;

// Manages a gallery directory through six subcommands that share one argument struct. Templates
// are loaded before the gallery is touched, so an unreadable input stops add or replace before the
// update begins. RunUpdate carries remove, replace and compact, printing the shards retired and
// written, while list and verify open the gallery and take their exit status from the faults
// found. RunAdd, RunUpdate and Open turn library exceptions into a ToolError that names the
// directory.
struct GalleryArguments {
  std::string directory;
  // Holds the many inputs of add as well as the single input of replace.
  std::vector<std::string> inputs;
  std::vector<std::string> identifiers;
  std::string identifier;
  std::string ids;
  int shard_size = kDefaultShardSize;
  bool entries = false;
  FrameArguments frame;
  bool json = false;
};

// Identifiers are matched to inputs by position, so a blank line is kept as an empty identifier:
// "a", blank, "b" gives three entries. A newline at the end of the last line adds none.
std::vector<std::string> ReadIdentifiers(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw ToolError(path, "cannot read the identifiers");
  std::vector<std::string> ids;
  for (std::string line; std::getline(in, line);) {
    // getline removes only the newline, so in a file with CRLF line ends the carriage return would
    // otherwise become part of the identifier.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ids.push_back(line);
  }
  return ids;
}

void RunAdd(const GalleryArguments& args) {
  std::vector<std::string> ids =
      args.ids.empty() ? std::vector<std::string>() : ReadIdentifiers(args.ids);
  // Compared before any template is loaded, so a wrong list fails before the slow part.
  if (!args.ids.empty() && ids.size() != args.inputs.size())
    throw ToolError(args.ids, std::to_string(ids.size()) + " identifiers for " +
                                  std::to_string(args.inputs.size()) + " inputs");
  // Templates are joined into one byte array without separators, in input order. The entry ids[i]
  // belongs to the i-th template, so both must grow in the same order.
  std::vector<uint8_t> templates;
  for (size_t i = 0; i < args.inputs.size(); ++i) {
    const Template t = TemplateFromFile(args.inputs[i], args.frame.Options());
    templates.insert(templates.end(), t.begin(), t.end());
    // Without a list the file stem is the identifier: scans/f1.png becomes f1. With a list, ids is
    // already complete and must not grow here.
    if (args.ids.empty()) ids.push_back(fs::path(args.inputs[i]).stem().string());
  }
  std::vector<ShardIndex> written;
  // invalid_argument derives from std::exception, so it has to be caught first. Only that refusal
  // carries the note that nothing was added; other errors pass on their message without this
  // promise.
  try {
    written = AddToGallery(args.directory, templates, ids, args.shard_size);
  } catch (const std::invalid_argument& e) {
    throw ToolError(args.directory, std::string(e.what()) + " (nothing added)");
  } catch (const std::exception& e) {
    throw ToolError(args.directory, e.what());
  }
  for (const ShardIndex& shard : written)
    std::printf("%s: %zu templates\n", shard.SidecarPath().c_str(), shard.entries.size());
}

// Runs an update, with the library's refusals as bad input.
template <typename Update>
void RunUpdate(const std::string& directory, Update update) {
  try {
    // The update runs inside the try so that its exceptions are translated below, and nothing is
    // printed until it has returned in full.
    const GalleryUpdate done = update();
    for (const std::string& name : done.retired) std::printf("retired %s\n", name.c_str());
    for (const ShardIndex& shard : done.written)
      std::printf("%s: %zu templates\n", shard.SidecarPath().c_str(), shard.entries.size());
  } catch (const std::invalid_argument& e) {
    throw ToolError(directory, std::string(e.what()) + " (nothing changed)");
  } catch (const std::exception& e) {
    throw ToolError(directory, e.what());
  }
}

void RunRemove(const GalleryArguments& args) {
  RunUpdate(args.directory, [&] { return RemoveFromGallery(args.directory, args.identifiers); });
}

void RunReplace(const GalleryArguments& args) {
  // Loaded outside RunUpdate, so an error from reading the input is passed on as thrown, not
  // reported against the gallery directory. The option's expected(1) ensures that element 0
  // exists.
  const Template t = TemplateFromFile(args.inputs.at(0), args.frame.Options());
  RunUpdate(args.directory, [&] {
    return ReplaceInGallery(args.directory, args.identifier,
                            std::vector<uint8_t>(t.begin(), t.end()));
  });
}

void RunCompact(const GalleryArguments& args) {
  RunUpdate(args.directory, [&] { return CompactGallery(args.directory, args.shard_size); });
}

// Gives list and verify the same error for a gallery that cannot be opened. Faults of single
// shards are a separate matter: they come back in the contents, and the caller decides what to do
// with them.
GalleryContents Open(const std::string& directory) {
  try {
    return OpenGallery(directory);
  } catch (const std::exception& e) {
    throw ToolError(directory, e.what());
  }
}

nlohmann::json FaultsJson(const std::vector<ShardFault>& faults) {
  // Starting from an explicit array makes an empty fault list print as [] and not as null.
  nlohmann::json out = nlohmann::json::array();
  for (const ShardFault& f : faults) out.push_back({{"shard", f.shard}, {"reason", f.reason}});
  return out;
}

// Faults go to stderr, which keeps them out of the listing on stdout.
void PrintFaults(const std::vector<ShardFault>& faults) {
  for (const ShardFault& f : faults)
    std::fprintf(stderr, "zentrova-cli: shard %s: %s\n", f.shard.c_str(), f.reason.c_str());
}

void RunList(const GalleryArguments& args) {
  const GalleryContents contents = Open(args.directory);
  if (args.json) {
    nlohmann::json shards = nlohmann::json::array();
    // The index runs on across shards and is not reset for each: with shards of 3 and 2 entries,
    // the second shard lists 3 and 4.
    size_t index = 0;
    for (const ShardIndex& s : contents.shards) {
      nlohmann::json shard = {{"name", s.name}, {"count", s.entries.size()}};
      if (args.entries) {
        nlohmann::json entries = nlohmann::json::array();
        for (const ShardEntry& e : s.entries)
          entries.push_back({{"index", index++},
                             {"identifier", e.identifier},
                             {"key", e.key},
                             {"category", e.category}});
        shard["entries"] = entries;
      }
      shards.push_back(shard);
    }
    PrintJson({{"gallery", args.directory},
               {"count", contents.Count()},
               {"shards", shards},
               {"faults", FaultsJson(contents.faults)}});
  } else {
    size_t index = 0;
    for (const ShardIndex& s : contents.shards) {
      std::printf("%s  %zu templates\n", s.name.c_str(), s.entries.size());
      if (args.entries)
        for (const ShardEntry& e : s.entries)
          std::printf("  %8zu  key %3d  category %d  %s\n", index++, e.key, e.category,
                      e.identifier.c_str());
    }
    std::printf("%zu templates in %zu shards\n", contents.Count(), contents.shards.size());
    PrintFaults(contents.faults);
  }
  // The shards that could be read are listed first in either format; a single fault still makes
  // the status kExitBadInput.
  SetExitStatus(contents.faults.empty() ? kExitOk : kExitBadInput);
}

void RunVerify(const GalleryArguments& args) {
  // Opened for the counts only. The faults reported and the exit status come from VerifyGallery,
  // not from contents.faults.
  const GalleryContents contents = Open(args.directory);
  const std::vector<ShardFault> faults = VerifyGallery(args.directory);
  if (args.json) {
    PrintJson({{"gallery", args.directory},
               {"count", contents.Count()},
               {"shards", contents.shards.size()},
               {"faults", FaultsJson(faults)}});
  } else {
    PrintFaults(faults);
    std::printf("%s: %zu templates in %zu shards, %zu faults\n", args.directory.c_str(),
                contents.Count(), contents.shards.size(), faults.size());
  }
  SetExitStatus(faults.empty() ? kExitOk : kExitBadInput);
}

}  // namespace

void RegisterGalleryCommand(CLI::App& app) {
  // Several subcommands bind their options to the same fields, such as directory and shard_size.
  // That works because exactly one subcommand is accepted per run, as required just below.
  auto args = std::make_shared<GalleryArguments>();
  CLI::App* gallery = app.add_subcommand("gallery", "galleries on disk as shards of templates");
  gallery->require_subcommand(1, 1);

  CLI::App* add = gallery->add_subcommand(
      "add", "append templates (template files or images) to a gallery as new shards");
  add->add_option("directory", args->directory, "gallery directory (created when absent)")
      ->required();
  add->add_option("inputs", args->inputs, "template files or images")->required();
  add->add_option("--ids", args->ids,
                  "file of identifiers, one a line in input order (default: file names without "
                  "extension)");
  // The range is 1 to 16777216 (1 << 24), checked while parsing, so zero and negative sizes do not
  // reach RunAdd. The same bounds are repeated for compact.
  add->add_option("--shard-size", args->shard_size, "templates per shard")
      ->check(CLI::Range(1, 1 << 24))
      ->capture_default_str();
  AddFrameOptions(add, args->frame);
  add->callback([args] { RunAdd(*args); });

  CLI::App* remove = gallery->add_subcommand(
      "remove", "remove entries: their shards are written again without them");
  remove->add_option("directory", args->directory, "gallery directory")->required();
  remove->add_option("identifiers", args->identifiers, "identifiers of the entries")->required();
  remove->callback([args] { RunRemove(*args); });

  CLI::App* replace = gallery->add_subcommand(
      "replace", "give an entry a new template (a template file or an image), in its place");
  replace->add_option("directory", args->directory, "gallery directory")->required();
  replace->add_option("identifier", args->identifier, "identifier of the entry")->required();
  // The target is a vector, which would otherwise accept several values; expected(1) holds it to
  // one, and RunReplace reads only the first.
  replace->add_option("input", args->inputs, "template file or image")->required()->expected(1);
  AddFrameOptions(replace, args->frame);
  replace->callback([args] { RunReplace(*args); });

  CLI::App* compact = gallery->add_subcommand(
      "compact", "merge small neighbouring shards, drop empty ones and leftovers of updates");
  compact->add_option("directory", args->directory, "gallery directory")->required();
  compact->add_option("--shard-size", args->shard_size, "templates per shard at most")
      ->check(CLI::Range(1, 1 << 24))
      ->capture_default_str();
  compact->callback([args] { RunCompact(*args); });

  CLI::App* list = gallery->add_subcommand("list", "the shards of a gallery (from their sidecars)");
  list->add_option("directory", args->directory, "gallery directory")->required();
  list->add_flag("--entries", args->entries, "also every entry: index, identifier, ordering keys");
  AddJsonFlag(list, args->json);
  list->callback([args] { RunList(*args); });

  CLI::App* verify = gallery->add_subcommand(
      "verify", "read every shard in full and report each fault by shard name");
  verify->add_option("directory", args->directory, "gallery directory")->required();
  AddJsonFlag(verify, args->json);
  verify->callback([args] { RunVerify(*args); });
}

}  // namespace zentrova_cli
