// zentrova-cli extract IMAGE... (-o OUT.bin | --out-dir DIR) [--stages DIR]
//                      [--fit RULE] [--dpi N|auto] [--json]
// zentrova-cli extract --record IMAGE... (-o OUT.iso | --out-dir DIR) [--dpi N|auto] [--json]
// Templates, or whole-finger records, from images of any supported format
// and size, on all cores.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "commands.h"
#include "extraction.h"
#include "image_decoding.h"
#include "output_files.h"
#include "parallel_work.h"
#include "pictures.h"
#include "record_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/record.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

namespace fs = std::filesystem;
using namespace zentrova_tools;

// Extracts a template or a whole-finger record from each image on the command line. RunExtract
// checks the options, plans one Item per image and hands the items to ParallelFor, where each job
// stores its Outcome in its own slot. Both kinds of job run inside ExtractReported, which turns a
// ToolError or lack of memory into a reported line, so such an image does not stop the others. The
// outcomes are counted once the loop is done and decide the exit status.
struct ExtractArguments {
  std::vector<std::string> images;
  std::string output;
  std::string out_dir;
  std::string stages;
  FrameArguments frame;
  bool record = false;
  bool json = false;
};

// kRejected stands for a ToolError whose status is kExitNegative; any other ToolError, and running
// out of memory, counts as kFailed. The distinction matters at the end, where the two lead to
// different exit statuses.
enum class Outcome { kExtracted, kRejected, kFailed };

struct Item {
  std::string image;
  std::string output;  // the template file
  std::string stages;  // folder for pictures, empty for none
  std::string clash;   // another input already writes to this output
};

nlohmann::json FrameJson(const Frame& f) {
  nlohmann::json j = {{"format", f.format}, {"width", f.source_width}, {"height", f.source_height},
                      {"fit", f.rule},      {"left", f.left},          {"top", f.top}};
  // A zero dpi_x leaves out both "dpi" and "resampled", so readers of the JSON must treat these
  // two keys as optional.
  if (f.dpi_x) {
    j["dpi"] = {f.dpi_x, f.dpi_y};
    j["resampled"] = {f.resampled_width, f.resampled_height};
  }
  return j;
}

// One image's work, which fills in and reports its line when it succeeds:
// extracted, or else rejected by the library or failed (bad input,
// unwritable output), reported here.
template <typename Work>
Outcome ExtractReported(const Item& item, bool json, Progress& progress, Work work) {
  // The work adds to this object as it goes, so an error line still carries what was filled in
  // before the throw, such as "source" for an image that was decoded and then rejected.
  nlohmann::json line = {{"image", item.image}};
  try {
    // Checked before any work, so the later of two images with one output name fails here and
    // cannot overwrite the file of the first.
    if (!item.clash.empty())
      throw ToolError(item.image,
                      "has the same output name as " + item.clash + " (" + item.output + ")");
    // A normal return counts as success: the work has to print its own line and must throw to
    // signal anything else.
    work(line);
    return Outcome::kExtracted;
  } catch (const ToolError& error) {
    const bool rejected = error.status() == kExitNegative;
    line["status"] = rejected ? "rejected" : "failed";
    line["error"] = error.what();
    // With JSON output an error goes out twice, as an object on the output stream and as plain
    // text on the error stream.
    if (json) progress.Out(line.dump());
    progress.Err(std::string("zentrova-cli: ") + error.what());
    return rejected ? Outcome::kRejected : Outcome::kFailed;
  } catch (const std::bad_alloc&) {
    line["status"] = "failed";
    line["error"] = item.image + ": out of memory";
    if (json) progress.Out(line.dump());
    progress.Err("zentrova-cli: " + item.image + ": out of memory");
    return Outcome::kFailed;
  }
}

// One image's template.
Outcome ExtractOne(const Item& item, const FrameOptions& options, bool json, Progress& progress) {
  return ExtractReported(item, json, progress, [&](nlohmann::json& line) {
    const Frame frame = LoadFrame(item.image, options);
    Extraction e = ExtractFrame(frame.pixels, !item.stages.empty());
    // Pictures are written before the result is checked, so an image the library rejects still
    // leaves its stages to look at. The overlay draws the feature, which is used only when the
    // result is ZENTROVA_OK.
    if (!item.stages.empty()) {
      WriteStagePictures(item.stages, e.stages);
      if (e.result == ZENTROVA_OK)
        WriteMinutiaeOverlay((fs::path(item.stages) / "minutiae.png").string(), frame.pixels,
                             e.feature);
    }
    line["source"] = FrameJson(frame);
    ThrowUnlessExtracted(item.image, e.result);
    // The file is written before "output" is set, so a line for a failed write does not name an
    // output.
    WriteFileAtomically(item.output, e.feature.data(), e.feature.size());
    line["status"] = "extracted";
    line["output"] = item.output;
    line["template"] = TemplateJson(e.feature, false);
    progress.Out(json ? line.dump()
                      : item.image + ": " + DescribeTemplate(e.feature) + " -> " + item.output);
  });
}

// One image's whole-finger record, reported like a template.
Outcome ExtractRecordOne(const Item& item, const FrameOptions& options, bool json,
                         Progress& progress) {
  return ExtractReported(item, json, progress, [&](nlohmann::json& line) {
    // The image is decoded directly, not through LoadFrame, so no fit rule is applied; of the
    // frame options, what counts here is what RecordImageDpi makes of them.
    const GrayImage image = DecodeImageFile(item.image);
    const int dpi = RecordImageDpi(image.dpi_x, image.dpi_y, options, item.image);
    line["source"] = {{"format", image.format},
                      {"width", image.width},
                      {"height", image.height},
                      {"dpi", dpi}};
    std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
    int32_t length = 0;
    const int32_t result = ExtractRecord(image.pixels.data(), image.width, image.height, dpi,
                                         record.data(), int32_t(record.size()), &length);
    // This result and the next are handled ahead of the general check so that the message can give
    // the actual size and resolution.
    if (result == ZENTROVA_EXTRACT_BAD_SIZE)
      throw ToolError(item.image, "image of " + std::to_string(image.width) + " x " +
                                      std::to_string(image.height) + " at " + std::to_string(dpi) +
                                      " dpi: a record takes at most 2048 pixels a side at 500 dpi");
    if (result == ZENTROVA_EXTRACT_BAD_RESOLUTION)
      throw ToolError(item.image, "resolution " + std::to_string(dpi) + " dpi outside 50..10000");
    ThrowUnlessExtracted(item.image, result);
    WriteFileAtomically(item.output, record.data(), size_t(length));
    // Count and quality are read back from fixed offsets in the finished record, not returned by
    // the call. Each is a single byte, so it lies in 0..255. A change to the record layout must be
    // followed here and in the width and height below.
    const int minutiae = record[27];
    const int quality = record[26];
    line["status"] = "extracted";
    line["output"] = item.output;
    // Width and height are stored high byte first: bytes 1 and 244 give (1 << 8) | 244 = 500.
    line["record"] = {{"bytes", length},
                      {"minutiae", minutiae},
                      {"quality", quality},
                      {"width", (record[14] << 8) | record[15]},
                      {"height", (record[16] << 8) | record[17]}};
    progress.Out(json ? line.dump()
                      : item.image + ": " + std::to_string(minutiae) + " minutiae, quality " +
                            std::to_string(quality) + " -> " + item.output);
  });
}

void RunExtract(const ExtractArguments& args) {
  const FrameOptions options = args.frame.Options();
  const char* extension = args.record ? ".iso" : ".bin";
  // The two sides are equal when both options are given or both are missing, so exactly one of
  // them passes.
  if (args.output.empty() == args.out_dir.empty())
    throw ToolError(
        "extract", std::string("give either -o OUT") + extension + " (one image) or --out-dir DIR");
  if (!args.output.empty() && args.images.size() != 1)
    throw ToolError(
        "extract", std::string("-o names one ") + (args.record ? "record" : "template") +
                       "; use --out-dir DIR for " + std::to_string(args.images.size()) + " images");
  if (args.record && !args.stages.empty())
    throw ToolError("extract",
                    "--stages pictures the template extraction; leave it out with --record");
  // Folders are prepared only after the option checks, so a refused combination does not touch the
  // disk here.
  if (!args.out_dir.empty()) PrepareOutputDirectory(args.out_dir);
  if (!args.stages.empty()) PrepareOutputDirectory(args.stages);

  // More than one image turns on the stage subfolders and the closing summary, and is passed to
  // Progress.
  const bool batch = args.images.size() > 1;
  std::vector<Item> items;
  std::map<std::string, std::string> owners;  // output file -> first image writing it
  for (const std::string& image : args.images) {
    Item item{image, args.output, "", ""};
    const std::string stem = fs::path(image).stem().string();
    // The stem drops the folder and the last extension, so a/f1.png and b/f1.tif both map to
    // f1.bin in the output folder.
    if (!args.out_dir.empty()) item.output = (fs::path(args.out_dir) / (stem + extension)).string();
    if (!args.stages.empty())
      item.stages = batch ? (fs::path(args.stages) / stem).string() : args.stages;
    // emplace keeps an existing entry and returns it, so a clash names the first image with that
    // output. Doing this in command-line order before the threads start makes the winner
    // independent of timing.
    auto [owner, fresh] = owners.emplace(item.output, image);
    if (!fresh) item.clash = owner->second;
    items.push_back(item);
  }

  const auto start = std::chrono::steady_clock::now();
  Progress progress("extracting", items.size(), batch);
  // One slot per item, allocated up front: each job writes only its own index, so the vector needs
  // no lock and the counts can be taken after the loop.
  std::vector<Outcome> outcomes(items.size());
  ParallelFor(items.size(), [&](size_t i) {
    outcomes[i] = args.record ? ExtractRecordOne(items[i], options, args.json, progress)
                              : ExtractOne(items[i], options, args.json, progress);
    // Reached for rejected and failed images too, because ExtractReported returns an outcome for
    // them instead of throwing.
    progress.Advance();
  });
  progress.Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  size_t extracted = 0, rejected = 0, failed = 0;
  // The conditional selects one of the three counters itself, and the increment applies to that
  // counter.
  for (Outcome o : outcomes)
    (o == Outcome::kExtracted ? extracted : o == Outcome::kRejected ? rejected : failed)++;
  if (batch) {
    if (args.json) {
      // Seconds are rounded to milliseconds, so 12.34567 becomes 12.346, and the thread count is
      // capped at the number of images.
      PrintJson({{"summary",
                  {{"images", items.size()},
                   {"extracted", extracted},
                   {"rejected", rejected},
                   {"failed", failed},
                   {"seconds", std::round(seconds * 1000) / 1000},
                   {"threads", std::min<size_t>(WorkerCount(), items.size())}}}});
    } else {
      std::printf("%zu images: %zu extracted, %zu rejected, %zu failed in %.2f s on %zu threads\n",
                  items.size(), extracted, rejected, failed, seconds,
                  std::min<size_t>(WorkerCount(), items.size()));
    }
  }
  // A failure outranks a rejection: 8 extracted, 1 rejected and 1 failed end with kExitBadInput,
  // while 9 extracted and 1 rejected end with kExitNegative.
  SetExitStatus(failed ? kExitBadInput : rejected ? kExitNegative : kExitOk);
}

}  // namespace

void RegisterExtractCommand(CLI::App& app) {
  auto args = std::make_shared<ExtractArguments>();
  CLI::App* command = app.add_subcommand(
      "extract",
      "extract templates from images (TIFF, PNG, JPEG, BMP, PGM/PPM; any size) on all cores");
  command->add_option("images", args->images, "image files")->required();
  command->add_option("-o,--output", args->output, "template or record file (one image)");
  command->add_option("--out-dir", args->out_dir,
                      "folder for the templates or records, one <image name>.bin or .iso per "
                      "image");
  command->add_option("--stages", args->stages,
                      "folder for pictures of every stage and of the minutiae (a subfolder per "
                      "image when there are several)");
  command->add_flag("--record", args->record,
                    "write whole-finger ISO/IEC 19794-2 records (<image name>.iso) of the image "
                    "as it is, at 500 dpi or --dpi N|auto (no --fit, no --stages)");
  AddFrameOptions(command, args->frame);
  AddJsonFlag(command, args->json);
  // Capturing the shared pointer by value keeps the option fields alive until the parser has
  // filled them and runs this.
  command->callback([args] { RunExtract(*args); });
}

}  // namespace zentrova_cli
