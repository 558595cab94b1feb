// zentrova-cli evaluate DATA... [--originals] [--all-impostors] [--fit RULE] [--dpi N|auto]
//                       [--plot DIR] [--json]
// Accuracy on image sets by the usual protocol: every pair of impressions of
// a finger is a genuine comparison, the first impressions of every pair of
// different fingers an impostor one (with --all-impostors, every pair of
// impressions of different fingers). A failed extraction counts as a
// rejection. Each DATA is a set (files FINGER_IMPRESSION.ext, the
// impression a number) or a folder of
// sets: its prepared 280 x 320 sets (folders named *_280x320), or with
// --originals the others.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "commands.h"
#include "extraction.h"
#include "output_files.h"
#include "parallel_work.h"
#include "pictures.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

namespace fs = std::filesystem;
using namespace zentrova_tools;

struct EvaluateArguments {
  std::vector<std::string> data;
  bool originals = false;
  bool all_impostors = false;
  std::string plot;
  FrameArguments frame;
  bool json = false;
};

struct ImageSet {
  std::string name;
  // fingers in number order, each with its impressions in number order
  std::vector<std::vector<std::string>> fingers;
};

std::optional<ImageSet> ReadSet(const fs::path& dir) {
  static const std::regex kName(R"(^(.+)_(\d+)\.[A-Za-z0-9]+$)");
  std::map<std::string, std::map<int, std::string>> found;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && std::regex_match(name, m, kName) &&
        LooksLikeImage(entry.path().string()))
      found[m[1]][std::stoi(m[2])] = entry.path().string();
  }
  if (found.size() < 2) return std::nullopt;
  ImageSet set{dir.filename().string(), {}};
  for (const auto& [finger, impressions] : found) {
    set.fingers.emplace_back();
    for (const auto& [number, path] : impressions) set.fingers.back().push_back(path);
  }
  return set;
}

std::vector<ImageSet> FindSets(const EvaluateArguments& args) {
  std::vector<ImageSet> sets;
  for (const std::string& argument : args.data) {
    std::error_code ec;
    if (!fs::is_directory(argument, ec)) throw ToolError(argument, "is not a folder of image sets");
    if (auto set = ReadSet(argument)) {
      sets.push_back(std::move(*set));
      continue;
    }
    std::vector<fs::path> children;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec))
      if (entry.is_directory()) children.push_back(entry.path());
    std::sort(children.begin(), children.end());
    const size_t before = sets.size();
    for (const fs::path& child : children) {
      const bool prepared = child.filename().string().ends_with("_280x320");
      if (prepared == args.originals) continue;
      if (auto set = ReadSet(child)) sets.push_back(std::move(*set));
    }
    if (sets.size() == before)
      throw ToolError(argument, std::string("holds no ") +
                                    (args.originals ? "original" : "prepared (*_280x320)") +
                                    " image sets of files named FINGER_IMPRESSION.ext");
  }
  return sets;
}

constexpr int kCurveLevel = 2;

struct SetResult {
  ScoreSet scores;
  size_t images = 0;
  size_t failed = 0;
  size_t unreadable = 0;
};

SetResult EvaluateSet(const ImageSet& set, const FrameOptions& options, bool all_impostors,
                      bool progress_bar) {
  std::vector<std::string> files;
  std::vector<size_t> first;  // index of each finger's first impression
  for (const auto& impressions : set.fingers) {
    first.push_back(files.size());
    files.insert(files.end(), impressions.begin(), impressions.end());
  }
  SetResult r;
  r.images = files.size();
  std::vector<Extraction> t(files.size());
  std::vector<char> unreadable(files.size(), 0);
  Progress progress(set.name, files.size(), progress_bar);
  ParallelFor(files.size(), [&](size_t i) {
    try {
      t[i] = ExtractFrame(LoadFrame(files[i], options).pixels, false);
    } catch (const ToolError& e) {
      unreadable[i] = 1;
      progress.Err(std::string("zentrova-cli: ") + e.what());
    }
    progress.Advance();
  });
  progress.Finish();
  for (size_t i = 0; i < files.size(); ++i) {
    r.failed += t[i].result != ZENTROVA_OK;
    r.unreadable += size_t(unreadable[i]);
  }

  std::vector<std::pair<size_t, size_t>> genuine, impostor;
  for (size_t f = 0; f < set.fingers.size(); ++f) {
    for (size_t a = 0; a < set.fingers[f].size(); ++a)
      for (size_t b = a + 1; b < set.fingers[f].size(); ++b)
        genuine.push_back({first[f] + a, first[f] + b});
    for (size_t g = f + 1; g < set.fingers.size(); ++g) {
      if (!all_impostors) {
        impostor.push_back({first[f], first[g]});
        continue;
      }
      for (size_t a = 0; a < set.fingers[f].size(); ++a)
        for (size_t b = 0; b < set.fingers[g].size(); ++b)
          impostor.push_back({first[f] + a, first[g] + b});
    }
  }
  // The decisions at every level, and for the curves one score per pair: the
  // score at the default level 2. The matcher's passes depend on the level,
  // so no single score reproduces every level's decision; the levels are
  // marked from their own decisions.
  auto compare = [&](const std::vector<std::pair<size_t, size_t>>& pairs, std::vector<int>& scores,
                     std::array<int, 5>& accepted) {
    scores.assign(pairs.size(), 0);
    std::vector<std::array<char, 5>> ok(pairs.size());
    ParallelFor(pairs.size(), [&](size_t k) {
      const Extraction& a = t[pairs[k].first];
      const Extraction& b = t[pairs[k].second];
      ok[k] = {};
      if (a.result != ZENTROVA_OK || b.result != ZENTROVA_OK) return;
      int32_t score = 0;
      MatchFingerScore(a.feature.data(), b.feature.data(), kCurveLevel, &score);
      scores[k] = score;
      for (int level = 0; level < 5; ++level)
        ok[k][size_t(level)] =
            MatchFinger(a.feature.data(), b.feature.data(), level) == ZENTROVA_OK;
    });
    accepted = {};
    for (const auto& o : ok)
      for (size_t level = 0; level < 5; ++level) accepted[level] += o[level];
  };
  r.scores.name = set.name;
  compare(genuine, r.scores.genuine, r.scores.genuine_accepted);
  compare(impostor, r.scores.impostor, r.scores.impostor_accepted);
  return r;
}

void RunEvaluate(const EvaluateArguments& args) {
  const FrameOptions options = args.frame.Options();
  const std::vector<ImageSet> sets = FindSets(args);
  if (!args.plot.empty()) PrepareOutputDirectory(args.plot);
  std::vector<SetResult> results;
  for (const ImageSet& set : sets)
    results.push_back(EvaluateSet(set, options, args.all_impostors, !args.json));

  bool unreadable = false;
  nlohmann::json json_sets = nlohmann::json::array();
  if (!args.json)
    std::printf(
        "%-22s %8s | genuine accepted at level 0..4     | impostors accepted at level 0..4\n",
        "set", "failed");
  for (const SetResult& r : results) {
    unreadable |= r.unreadable > 0;
    const ScoreSet& s = r.scores;
    if (args.json) {
      json_sets.push_back({{"set", s.name},
                           {"images", r.images},
                           {"failed_to_extract", r.failed},
                           {"unreadable", r.unreadable},
                           {"genuine", s.genuine.size()},
                           {"impostor", s.impostor.size()},
                           {"genuine_accepted", s.genuine_accepted},
                           {"impostor_accepted", s.impostor_accepted}});
      continue;
    }
    std::printf("%-22s %4zu/%-3zu |", s.name.c_str(), r.failed, r.images);
    for (int a : s.genuine_accepted) std::printf(" %5d", a);
    std::printf(" of %-4zu |", s.genuine.size());
    for (int a : s.impostor_accepted) std::printf(" %3d", a);
    std::printf(" of %zu\n", s.impostor.size());
  }
  if (!args.plot.empty()) {
    std::vector<ScoreSet> scores;
    for (const SetResult& r : results) scores.push_back(r.scores);
    const std::string det = (fs::path(args.plot) / "det.png").string();
    const std::string histograms = (fs::path(args.plot) / "scores.png").string();
    WriteDetPlot(det, scores);
    WriteScoreHistograms(histograms, scores);
    if (!args.json) std::printf("Pictures: %s, %s\n", det.c_str(), histograms.c_str());
  }
  if (args.json) {
    nlohmann::json plots = nullptr;
    if (!args.plot.empty())
      plots = {{"det", (fs::path(args.plot) / "det.png").string()},
               {"scores", (fs::path(args.plot) / "scores.png").string()}};
    PrintJson({{"sets", json_sets},
               {"fit", args.frame.fit},
               {"thresholds", LevelThresholds()},
               {"plots", plots}});
  }
  SetExitStatus(unreadable ? kExitBadInput : kExitOk);
}

}  // namespace

void RegisterEvaluateCommand(CLI::App& app) {
  auto args = std::make_shared<EvaluateArguments>();
  CLI::App* command = app.add_subcommand(
      "evaluate", "genuine and impostor acceptance at every level on image sets, with plots");
  command->add_option("data", args->data, "image sets, or folders of them")->required();
  command->add_flag("--originals", args->originals,
                    "in a folder of sets, take the original sets rather than the prepared "
                    "*_280x320 ones");
  command->add_flag("--all-impostors", args->all_impostors,
                    "compare every impression with every impression of the other fingers as "
                    "impostors, not only the first impressions");
  command->add_option("--plot", args->plot,
                      "folder for det.png (DET curve) and scores.png (score histograms)");
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunEvaluate(*args); });
}

}  // namespace zentrova_cli
