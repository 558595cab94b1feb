// zentrova-cli evaluate DATA... [--originals] [--all-impostors] [--pooled] [--records]
//                       [--fit RULE] [--dpi N|auto] [--plot DIR] [--json]
// Accuracy on image sets by the usual protocol: every pair of impressions of
// a finger is a genuine comparison, the first impressions of every pair of
// different fingers an impostor one (with --all-impostors, every pair of
// impressions of different fingers). A failed extraction counts as a
// rejection. Each DATA is a set (files FINGER_IMPRESSION.ext, the
// impression a number) or a folder of
// sets: its prepared 280 x 320 sets (folders named *_280x320), or with
// --originals the others. With --pooled the sets are one pool: every
// impression against every other, impostors across sets too. With --records
// the whole-finger record path (ExtractRecord, CompareRecords) runs on the
// same images beside the template path, and both report the FNMR at FMR
// 1e-2 .. 1e-5 and the equal error rate, and the record path its FNMR at
// the FMR of each of the template path's levels.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "commands.h"
#include "extraction.h"
#include "image_decoding.h"
#include "record_files.h"
#include "output_files.h"
#include "parallel_work.h"
#include "pictures.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/record.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

namespace fs = std::filesystem;
using namespace zentrova_tools;

struct EvaluateArguments {
  std::vector<std::string> data;
  bool originals = false;
  bool all_impostors = false;
  bool pooled = false;
  bool records = false;
  std::string plot;
  FrameArguments frame;
  bool json = false;
};

// A finger has no name here, only its position in the list, and that position is its identity when
// pairs are formed.
struct ImageSet {
  std::string name;
  // fingers in number order, each with its impressions in number order
  std::vector<std::vector<std::string>> fingers;
};

// Gives nothing for a folder with fewer than two fingers, since no impostor pair could be formed
// from it. A folder that cannot be opened yields no entries and ends the same way.
std::optional<ImageSet> ReadSet(const fs::path& dir) {
  // The first group is greedy, so the name splits at its last underscore that leaves only digits
  // before the extension: a_1_3.png is impression 3 of finger a_1.
  static const std::regex kName(R"(^(.+)_(\d+)\.[A-Za-z0-9]+$)");
  // The outer key is text, so finger 10 sorts before finger 2; the inner key is a number, so
  // impression 2 comes before 10. Names such as 1_2 and 1_02 share one slot, which holds a single
  // path.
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

// Keeps the order of the arguments and, within a folder of sets, the sorted order of its
// subfolders, so repeated runs report the sets alike.
std::vector<ImageSet> FindSets(const EvaluateArguments& args) {
  std::vector<ImageSet> sets;
  for (const std::string& argument : args.data) {
    std::error_code ec;
    if (!fs::is_directory(argument, ec)) throw ToolError(argument, "is not a folder of image sets");
    // Tried before looking at subfolders, so a set named directly is taken whatever its folder is
    // called and whether or not --originals is given.
    if (auto set = ReadSet(argument)) {
      sets.push_back(std::move(*set));
      continue;
    }
    std::vector<fs::path> children;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec))
      if (entry.is_directory()) children.push_back(entry.path());
    std::sort(children.begin(), children.end());
    // Compared per argument, so a folder that adds nothing is an error even when an earlier
    // argument already gave sets.
    const size_t before = sets.size();
    for (const fs::path& child : children) {
      const bool prepared = child.filename().string().ends_with("_280x320");
      // Equal means unwanted: without --originals a folder lacking the suffix gives false == false
      // and is skipped, with it a prepared folder gives true == true and is skipped.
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

// Scores of a failed extraction: below every real score, so never accepted.
constexpr int kNoScore = -1;

// Entry k of the genuine (or impostor) scores belongs to the same pair of images in scores and
// record_scores, as both are filled from one list of pairs. Without --records the record fields
// stay empty.
struct SetResult {
  ScoreSet scores;
  size_t images = 0;
  size_t failed = 0;
  size_t unreadable = 0;
  // The record path on the same pairs (--records).
  ScoreSet record_scores;
  // Counts images left without a record, whether decoding or extraction failed.
  size_t record_failed = 0;
};

// Every set as one: fingers of different sets are different fingers.
ImageSet Pool(const std::vector<ImageSet>& sets) {
  // Fingers are appended, never merged by name, so finger 1 of two sets becomes two entries and
  // their impressions meet only as impostors.
  ImageSet pool{"pooled (" + std::to_string(sets.size()) + " sets)", {}};
  for (const ImageSet& set : sets)
    pool.fingers.insert(pool.fingers.end(), set.fingers.begin(), set.fingers.end());
  return pool;
}

// The threshold an integer score needs for at most `fmr` of the impostors
// accepted (score >= threshold), and the FNMR there; with fewer impostors
// than 1/fmr the point of no impostor accepted.
struct OperatingPoint {
  int threshold = 0;
  // The rate measured at the threshold, which ties between scores can push below the one asked
  // for.
  double fmr = 0;
  double fnmr = 0;
};

// Works on sorted copies. Example: impostors 9, 7, 7, 3 at a rate of 0.5 allow 2 acceptances; the
// score at index 2 is 7, so the threshold becomes 8. Only the 9 passes, and the reported FMR is
// 0.25 rather than 0.5. With no impostor or no genuine score all fields stay 0.
OperatingPoint AtFmr(const ScoreSet& s, double fmr) {
  std::vector<int> impostor(s.impostor), genuine(s.genuine);
  std::sort(impostor.begin(), impostor.end(), std::greater<int>());
  std::sort(genuine.begin(), genuine.end());
  OperatingPoint p;
  if (impostor.empty() || genuine.empty()) return p;
  // The cast truncates, so the small addition rescues products that land a hair under a whole
  // number. AtLevel passes in a count divided by the number of pairs, and 1.0 / 49 * 49, for one,
  // comes out just below 1.
  const size_t allowed = size_t(fmr * double(impostor.size()) + 1e-9);
  // In descending order impostor[allowed] is the first score that must be refused, so the
  // threshold sits one above it. With none allowed that is one above the highest impostor; when
  // all are allowed there is no such element and the lowest score serves.
  p.threshold = allowed >= impostor.size() ? impostor.back() : impostor[allowed] + 1;
  // Integer scores: the threshold may have to let fewer through than allowed.
  const size_t accepted = size_t(std::count_if(impostor.begin(), impostor.end(),
                                               [&](int v) { return v >= p.threshold; }));
  p.fmr = double(accepted) / double(impostor.size());
  // In ascending order the position of the first score at or above the threshold is the number of
  // genuine pairs rejected.
  p.fnmr = double(std::lower_bound(genuine.begin(), genuine.end(), p.threshold) - genuine.begin()) /
           double(genuine.size());
  return p;
}

// The equal error rate: the mean of FMR and FNMR where they are closest.
double EqualErrorRate(const ScoreSet& s) {
  // Tries each distinct score as a threshold. Example: impostors 1, 2, 3 and genuine 3, 4, 5. At 3
  // the FMR is 1/3 and the FNMR 0, at 4 it is the reverse; the gaps are equal, the lower threshold
  // is kept, and the result is 1/6.
  std::vector<int> impostor(s.impostor), genuine(s.genuine), thresholds;
  if (impostor.empty() || genuine.empty()) return 0;
  std::sort(impostor.begin(), impostor.end());
  std::sort(genuine.begin(), genuine.end());
  thresholds = impostor;
  thresholds.insert(thresholds.end(), genuine.begin(), genuine.end());
  // Must come before the sort: the last element is still the highest genuine score, and one above
  // it is a threshold that rejects every genuine pair.
  thresholds.push_back(thresholds.back() + 1);
  std::sort(thresholds.begin(), thresholds.end());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
  // No gap between two rates exceeds 1, so starting at 2 lets the first threshold set the result.
  double best = 2, eer = 0;
  for (int t : thresholds) {
    const double fmr =
        double(impostor.end() - std::lower_bound(impostor.begin(), impostor.end(), t)) /
        double(impostor.size());
    const double fnmr = double(std::lower_bound(genuine.begin(), genuine.end(), t) -
                               genuine.begin()) /
                        double(genuine.size());
    if (std::abs(fmr - fnmr) < best) {
      best = std::abs(fmr - fnmr);
      eer = (fmr + fnmr) / 2;
    }
  }
  return eer;
}

// The table header in RunEvaluate spells these rates out as text, so the two must change together.
constexpr std::array<double, 4> kReportedFmr = {1e-2, 1e-3, 1e-4, 1e-5};

nlohmann::json RatesJson(const ScoreSet& s) {
  nlohmann::json points = nlohmann::json::array();
  for (double fmr : kReportedFmr) {
    const OperatingPoint p = AtFmr(s, fmr);
    // A rate is measurable when it stands for at least one whole impostor pair: 5000 pairs reach
    // 1e-3 (5 pairs) but not 1e-4 (0.5). Below that the point is the one where no impostor is
    // accepted.
    points.push_back({{"fmr_target", fmr},
                      {"threshold", p.threshold},
                      {"fmr", p.fmr},
                      {"fnmr", p.fnmr},
                      {"measurable", double(s.impostor.size()) * fmr >= 1.0}});
  }
  return {{"points", points}, {"eer", EqualErrorRate(s)}};
}

// The star marks the rates that RatesJson reports as not measurable.
void PrintRates(const char* path, const ScoreSet& s, size_t failed, size_t images) {
  std::printf("  %-9s failed %3zu/%-4zu", path, failed, images);
  for (double fmr : kReportedFmr) {
    const OperatingPoint p = AtFmr(s, fmr);
    const bool measurable = double(s.impostor.size()) * fmr >= 1.0;
    std::printf(" | %6.2f%%%s", 100 * p.fnmr, measurable ? " " : "*");
  }
  std::printf(" | EER %5.2f%%\n", 100 * EqualErrorRate(s));
}

// The whole-finger record of every image, as extract --record makes it.
std::vector<Record> ExtractRecords(const std::vector<std::string>& files,
                                   const FrameOptions& options, const std::string& name,
                                   bool progress_bar) {
  // One slot per file, in file order, so pair indices made for the templates fit the records too.
  // Each task writes only its own slot, and a slot left empty means failure.
  std::vector<Record> records(files.size());
  Progress progress(name + " records", files.size(), progress_bar);
  ParallelFor(files.size(), [&](size_t i) {
    try {
      const GrayImage image = DecodeImageFile(files[i]);
      const int dpi = RecordImageDpi(image.dpi_x, image.dpi_y, options, files[i]);
      // The buffer starts at the largest record size and is cut to the length written, since the
      // comparison is given the vector's size as the record's length.
      Record record(ZENTROVA_RECORD_MAX_SIZE);
      int32_t length = 0;
      if (ExtractRecord(image.pixels.data(), image.width, image.height, dpi, record.data(),
                        int32_t(record.size()), &length) == ZENTROVA_OK) {
        record.resize(size_t(length));
        records[i] = std::move(record);
      }
    } catch (const ToolError& e) {
      progress.Err(std::string("zentrova-cli: ") + e.what());
    }
    // Outside the try block, so a file that failed still moves the bar.
    progress.Advance();
  });
  progress.Finish();
  return records;
}

// Flattens the fingers into one list of files, extracts them in parallel, and then describes every
// comparison as a pair of indices into that list. Templates and records are scored over the same
// pairs, which is what makes their rates comparable.
SetResult EvaluateSet(const ImageSet& set, const FrameOptions& options, bool all_impostors,
                      bool with_records, bool progress_bar) {
  std::vector<std::string> files;
  std::vector<size_t> first;  // index of each finger's first impression
  for (const auto& impressions : set.fingers) {
    // Taken before the insertion, while the size is still this finger's start. Fingers with 3 and
    // 2 impressions give starts 0 and 3, so the second impression of the second finger is file 4.
    first.push_back(files.size());
    files.insert(files.end(), impressions.begin(), impressions.end());
  }
  SetResult r;
  r.images = files.size();
  std::vector<Extraction> t(files.size());
  // Bytes rather than vector<bool>, whose packed bits would make parallel writes to neighbouring
  // entries a data race.
  std::vector<char> unreadable(files.size(), 0);
  Progress progress(set.name, files.size(), progress_bar);
  ParallelFor(files.size(), [&](size_t i) {
    try {
      t[i] = ExtractFrame(LoadFrame(files[i], options).pixels, false);
    } catch (const ToolError& e) {
      // Caught per file, so one bad image does not stop the set; it shows in the exit status at
      // the end.
      unreadable[i] = 1;
      progress.Err(std::string("zentrova-cli: ") + e.what());
    }
    progress.Advance();
  });
  progress.Finish();
  // Counted once the parallel work is done, so the totals need no locking.
  for (size_t i = 0; i < files.size(); ++i) {
    r.failed += t[i].result != ZENTROVA_OK;
    r.unreadable += size_t(unreadable[i]);
  }

  // Later impressions and later fingers only, so no pair appears twice or in reverse. Fingers with
  // 3 and 2 impressions give 3 + 1 = 4 genuine pairs, and 1 impostor pair or, with all impostors,
  // 3 x 2 = 6.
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
    // One row per pair, written only by the task for that pair; the rows are added up per level
    // afterwards.
    std::vector<std::array<char, 5>> ok(pairs.size());
    ParallelFor(pairs.size(), [&](size_t k) {
      const Extraction& a = t[pairs[k].first];
      const Extraction& b = t[pairs[k].second];
      ok[k] = {};
      // The pair keeps score 0 and is refused at every level, yet still counts in the totals, so
      // failed extractions raise the FNMR.
      if (a.result != ZENTROVA_OK || b.result != ZENTROVA_OK) return;
      int32_t score = 0;
      // Only the score is used from this call; acceptance comes from the separate MatchFinger
      // calls below.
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
  if (!with_records) return r;

  const std::vector<Record> records = ExtractRecords(files, options, set.name, progress_bar);
  for (const Record& record : records) r.record_failed += record.empty();
  auto compare_records = [&](const std::vector<std::pair<size_t, size_t>>& pairs,
                             std::vector<int>& scores) {
    // A pair keeps kNoScore when either record is empty or the comparison fails, so it ranks below
    // a genuine comparison that scored 0.
    scores.assign(pairs.size(), kNoScore);
    ParallelFor(pairs.size(), [&](size_t k) {
      const Record& a = records[pairs[k].first];
      const Record& b = records[pairs[k].second];
      int32_t score = 0;
      if (!a.empty() && !b.empty() &&
          CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &score) ==
              ZENTROVA_OK)
        scores[k] = score;
    });
  };
  r.record_scores.name = set.name + " (records)";
  // The acceptance counts per level are filled only for templates, so the plots must not look for
  // them here.
  r.record_scores.has_levels = false;
  compare_records(genuine, r.record_scores.genuine);
  compare_records(impostor, r.record_scores.impostor);
  return r;
}

// The template path's decision at a level (its measured FMR and FNMR) and
// the record path's FNMR at the same FMR or below.
struct LevelPoint {
  // This is both the rate measured for the templates and the target handed to the records.
  double fmr = 0;
  double template_fnmr = 0;
  double record_fnmr = 0;
};

// Reads the level's rates from its own decisions, then looks up the records at that FMR. If a
// level accepts 50 of 1000 impostors, the FMR is 0.05 and the records may accept up to 50 as well,
// fewer when scores tie. This needs a result evaluated with --records.
LevelPoint AtLevel(const SetResult& r, int level) {
  LevelPoint p;
  const ScoreSet& s = r.scores;
  // Avoids dividing by zero, leaving all rates at 0 when a set has no genuine or no impostor
  // pairs.
  if (s.impostor.empty() || s.genuine.empty()) return p;
  p.fmr = double(s.impostor_accepted[size_t(level)]) / double(s.impostor.size());
  p.template_fnmr = 1.0 - double(s.genuine_accepted[size_t(level)]) / double(s.genuine.size());
  p.record_fnmr = AtFmr(r.record_scores, p.fmr).fnmr;
  return p;
}

nlohmann::json AtLevelsJson(const SetResult& r) {
  nlohmann::json levels = nlohmann::json::array();
  for (int level = 0; level < 5; ++level) {
    const LevelPoint p = AtLevel(r, level);
    levels.push_back({{"level", level},
                      {"fmr", p.fmr},
                      {"template_fnmr", p.template_fnmr},
                      {"record_fnmr", p.record_fnmr}});
  }
  return levels;
}

void RunEvaluate(const EvaluateArguments& args) {
  // Resolved first, so a bad --fit or --dpi value ends the command before any image is read.
  const FrameOptions options = args.frame.Options();
  std::vector<ImageSet> sets = FindSets(args);
  if (args.pooled) sets = {Pool(sets)};
  // Done before the evaluation, so trouble with the folder surfaces before the long work rather
  // than after it.
  if (!args.plot.empty()) PrepareOutputDirectory(args.plot);
  std::vector<SetResult> results;
  // Pooling implies all impostors, and the progress bar is off for JSON output.
  for (const ImageSet& set : sets)
    results.push_back(EvaluateSet(set, options, args.all_impostors || args.pooled, args.records,
                                  !args.json));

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
                           {"impostor_accepted", s.impostor_accepted},
                           {"templates", RatesJson(s)}});
      // Extends the object just appended, so it has to follow the push_back.
      if (args.records)
        json_sets.back()["records"] = {{"failed_to_extract", r.record_failed},
                                       {"rates", RatesJson(r.record_scores)},
                                       {"at_template_levels", AtLevelsJson(r)}};
      continue;
    }
    std::printf("%-22s %4zu/%-3zu |", s.name.c_str(), r.failed, r.images);
    for (int a : s.genuine_accepted) std::printf(" %5d", a);
    std::printf(" of %-4zu |", s.genuine.size());
    for (int a : s.impostor_accepted) std::printf(" %3d", a);
    std::printf(" of %zu\n", s.impostor.size());
  }
  if (!args.json) {
    std::printf("\nFNMR at FMR %-12s | 1e-2     | 1e-3     | 1e-4     | 1e-5     |\n", "");
    // A second pass, because the rates form their own table below the acceptance counts.
    for (const SetResult& r : results) {
      std::printf("%s (%zu genuine, %zu impostor pairs)\n", r.scores.name.c_str(),
                  r.scores.genuine.size(), r.scores.impostor.size());
      PrintRates("templates", r.scores, r.failed, r.images);
      if (args.records) PrintRates("records", r.record_scores, r.record_failed, r.images);
      if (!args.records) continue;
      std::printf("  at the template levels' FMR:");
      for (int level = 0; level < 5; ++level) {
        const LevelPoint p = AtLevel(r, level);
        std::printf("  L%d %.1e: %.2f%% vs %.2f%%", level, p.fmr, 100 * p.template_fnmr,
                    100 * p.record_fnmr);
      }
      std::printf("  (templates vs records)\n");
    }
    std::printf("* fewer impostor pairs than 1/FMR: the point where none is accepted\n");
  }
  if (!args.plot.empty()) {
    // The histograms show template scores only, while the DET plot also gets the record curves,
    // placed after all the template ones.
    std::vector<ScoreSet> scores;
    for (const SetResult& r : results) scores.push_back(r.scores);
    std::vector<ScoreSet> curves = scores;
    for (const SetResult& r : results)
      if (args.records) curves.push_back(r.record_scores);
    const std::string det = (fs::path(args.plot) / "det.png").string();
    const std::string histograms = (fs::path(args.plot) / "scores.png").string();
    WriteDetPlot(det, curves, args.records ? 5 : 3);
    WriteScoreHistograms(histograms, scores);
    if (!args.json) std::printf("Pictures: %s, %s\n", det.c_str(), histograms.c_str());
  }
  if (args.json) {
    // Stays null in the output when no plot folder was given.
    nlohmann::json plots = nullptr;
    if (!args.plot.empty())
      plots = {{"det", (fs::path(args.plot) / "det.png").string()},
               {"scores", (fs::path(args.plot) / "scores.png").string()}};
    PrintJson({{"sets", json_sets},
               {"fit", args.frame.fit},
               {"thresholds", LevelThresholds()},
               {"plots", plots}});
  }
  // Only unreadable files change the status. Images that were read but gave no template are part
  // of the measured result.
  SetExitStatus(unreadable ? kExitBadInput : kExitOk);
}

}  // namespace

void RegisterEvaluateCommand(CLI::App& app) {
  // Shared with the callback, since CLI11 writes the parsed values into these fields and runs the
  // command after this function has returned.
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
  command->add_flag("--pooled", args->pooled,
                    "the sets as one pool: every impression against every other, impostors "
                    "across sets too");
  command->add_flag("--records", args->records,
                    "also the whole-finger record path on the same images (records at 500 dpi "
                    "or --dpi), side by side");
  command->add_option("--plot", args->plot,
                      "folder for det.png (DET curve) and scores.png (score histograms)");
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunEvaluate(*args); });
}

}  // namespace zentrova_cli
