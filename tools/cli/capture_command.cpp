// zentrova-cli capture FRAME OUT.bin [--image OUT.pgm] [--json]
// The library's capture path with a virtual scanner that delivers FRAME (any
// image, fitted to 280 x 320); --image saves what the capture leaves in the
// image buffer.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "device/get_finger.h"
#include "device/virtual_scanner.h"
#include "extraction.h"
#include "output_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct CaptureArguments {
  std::string frame;
  std::string output;
  std::string image;
  FrameArguments fit;
  bool json = false;
};

void RunCapture(const CaptureArguments& args) {
  // The scanner is handed a bare pointer to these pixels. Declaring frame first means it is
  // destroyed after the scanner, so the pointer stays valid for the whole capture.
  const Frame frame = LoadFrame(args.frame, args.fit.Options());
  zentrova::VirtualScanner scanner(frame.pixels.data());
  // Zero-filled, so pixels the capture leaves unwritten are saved as 0 by --image rather than as
  // stray memory.
  std::vector<uint8_t> image(size_t(ZENTROVA_IMAGE_WIDTH) * ZENTROVA_IMAGE_HEIGHT, 0);
  Template feature(ZENTROVA_TEMPLATE_SIZE);
  const int result = zentrova::GetFinger(scanner, 0, image.data(), feature.data());
  // A device error stops here, before either file is written. Other results go on, so the image
  // buffer can still be saved when no template came out of it.
  if (result == ZENTROVA_DEVICE_ERROR)
    throw ToolError(args.frame, "capture failed: device error", kExitFailure);
  if (!args.image.empty())
    WritePgmFile(args.image, ZENTROVA_IMAGE_WIDTH, ZENTROVA_IMAGE_HEIGHT, image.data());
  // Comes after the image is saved and before the template is written: a capture refused here
  // leaves its picture for inspection but no template file.
  ThrowUnlessExtracted(args.frame, result);
  WriteFileAtomically(args.output, feature.data(), feature.size());
  if (args.json)
    PrintJson({{"frame", args.frame}, {"output", args.output}, {"template", TemplateJson(feature, false)}});
  else
    std::printf("%s: %s -> %s\n", args.frame.c_str(), DescribeTemplate(feature).c_str(),
                args.output.c_str());
}

}  // namespace

void RegisterCaptureCommand(CLI::App& app) {
  // CLI11 fills these fields while parsing, after this function has returned. The callback's copy
  // of the shared pointer keeps them alive until then.
  auto args = std::make_shared<CaptureArguments>();
  CLI::App* command = app.add_subcommand(
      "capture", "run the library's capture path with a virtual scanner that delivers an image");
  command->add_option("frame", args->frame, "image the virtual scanner delivers")->required();
  command->add_option("output", args->output, "template file")->required();
  command->add_option("--image", args->image,
                      "PGM file for what the capture leaves in the image buffer");
  AddFrameOptions(command, args->fit);
  AddJsonFlag(command, args->json);
  command->callback([args] { RunCapture(*args); });
}

}  // namespace zentrova_cli
