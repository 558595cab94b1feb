// zentrova-cli capture [FRAME] OUT.bin [--port N] [--feed IMAGE] [--image OUT.png|OUT.pgm] [--json]
// Without FRAME: captures from the scanner on --port through the library's
// GetFinger (on Linux: libfprint); --feed IMAGE starts libfprint's virtual
// image device with that image and captures from it, so the whole capture
// path runs without a reader. With FRAME: the library's capture path with a
// virtual scanner inside the program that delivers FRAME (any image, fitted
// to 280 x 320). --image saves what the capture leaves in the image buffer
// (PNG when the name ends in .png, PGM otherwise).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "device/get_finger.h"
#include "device/virtual_scanner.h"
#include "extraction.h"
#include "output_files.h"
#include "pictures.h"
#include "scanner_capture.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct CaptureArguments {
  std::vector<std::string> files;  // [FRAME] OUT.bin
  int port = 0;
  std::string feed;
  std::string image;
  FrameArguments fit;
  bool json = false;
};

void WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (png)
    WriteGrayPng(path, ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT, image.data());
  else
    WritePgmFile(path, ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT, image.data());
}

void RunCapture(const CaptureArguments& args) {
  const bool from_frame = args.files.size() == 2;
  const std::string& output = args.files.back();
  std::string subject;
  std::vector<uint8_t> image;
  Template feature(ZENTROVA_TEMPLATE_SIZE);
  int result = 0;
  if (from_frame) {
    if (!args.feed.empty()) throw ToolError("--feed", "give either FRAME or --feed, not both");
    subject = args.files.front();
    const Frame frame = LoadFrame(subject, args.fit.Options());
    zentrova::VirtualScanner scanner(frame.pixels.data());
    image.assign(size_t(ZENTROVA_IMAGE_WIDTH) * ZENTROVA_IMAGE_HEIGHT, 0);
    result = zentrova::GetFinger(scanner, 0, image.data(), feature.data());
    if (result == ZENTROVA_DEVICE_ERROR)
      throw ToolError(subject, "capture failed: device error", kExitFailure);
  } else {
    subject = args.feed.empty() ? "scanner " + std::to_string(args.port) : args.feed;
    std::optional<GrayImage> feed;
    if (!args.feed.empty()) feed = DecodeImageFile(args.feed);
    ScannerCapture capture = CaptureFromScanner(args.port, feed ? &*feed : nullptr);
    if (capture.result == ZENTROVA_DEVICE_ERROR)
      throw ToolError(subject,
                      "capture failed: no scanner on port " + std::to_string(args.port) +
                          " (libfprint-2 missing, no capture device, or it is busy) or no finger "
                          "within five seconds" +
                          (capture.feed_error.empty() ? "" : "; " + capture.feed_error),
                      kExitFailure);
    result = capture.result;
    image = std::move(capture.image);
    feature = std::move(capture.feature);
  }
  if (!args.image.empty()) WriteImage(args.image, image);
  ThrowUnlessExtracted(subject, result);
  WriteFileAtomically(output, feature.data(), feature.size());
  if (args.json)
    PrintJson({{from_frame ? "frame" : "source", subject},
               {"output", output},
               {"template", TemplateJson(feature, false)}});
  else
    std::printf("%s: %s -> %s\n", subject.c_str(), DescribeTemplate(feature).c_str(),
                output.c_str());
}

}  // namespace

void RegisterCaptureCommand(CLI::App& app) {
  auto args = std::make_shared<CaptureArguments>();
  CLI::App* command = app.add_subcommand(
      "capture",
      "capture from a scanner (--feed: libfprint's virtual device fed with an image), or run the "
      "capture path with a virtual scanner that delivers FRAME");
  command
      ->add_option("files", args->files,
                   "[FRAME] OUT.bin: image the virtual scanner delivers, "
                   "template file")
      ->required()
      ->expected(1, 2);
  command->add_option("--port", args->port, "scanner number among the capture devices (default 0)")
      ->check(CLI::NonNegativeNumber);
  command->add_option("--feed", args->feed,
                      "image for libfprint's virtual image device to deliver");
  command->add_option("--image", args->image,
                      "PNG or PGM file for what the capture leaves in the image buffer");
  AddFrameOptions(command, args->fit);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunCapture(*args); });
}

}  // namespace zentrova_cli
