// zentrova-cli export --format iso|ansi|xyt TEMPLATE OUT
// A template (or an image, extracted first) as an ISO/IEC 19794-2:2005 or
// ANSI INCITS 378-2004 record, or as NBIS xyt text.
#include <cstdio>
#include <memory>

#include "commands.h"
#include "exchange_files.h"
#include "output_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/interop.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

// Converts one input to a minutiae record or text: the callback loads a template, encodes it in
// memory and writes the output last, so a failed conversion throws before the output is touched.
struct ExportArguments {
  std::string format = "iso";
  std::string input, output;
  FrameArguments frame;
};

void RunExport(const ExportArguments& args) {
  const int32_t format = ParseExchangeFormat(args.format);
  const Template t = TemplateFromFile(args.input, args.frame.Options());
  // The buffer has the library's maximum export size, passed on as its capacity. The call reports
  // the bytes used in length, and just that many are written and printed.
  std::vector<uint8_t> record(ZENTROVA_EXPORT_MAX_SIZE);
  int32_t length = 0;
  const int32_t result =
      ExportMinutiaRecord(t.data(), format, record.data(), int32_t(record.size()), &length);
  if (result != ZENTROVA_OK) throw ToolError(args.input, ZentrovaResultName(result));
  WriteFileAtomically(args.output, record.data(), size_t(length));
  std::printf("%s: %s, %d bytes\n", args.output.c_str(), args.format.c_str(), int(length));
}

}  // namespace

void RegisterExportCommand(CLI::App& app) {
  // The parser keeps references to these fields and the callback runs after this function has
  // returned, so the callback holds a shared pointer by value to keep them alive.
  auto args = std::make_shared<ExportArguments>();
  CLI::App* command = app.add_subcommand(
      "export", "write a template (or image) as an ISO or ANSI minutiae record or NBIS xyt text");
  command->add_option("--format", args->format, "iso (19794-2:2005), ansi (378-2004) or xyt")
      ->check(CLI::IsMember({"iso", "ansi", "xyt"}))
      ->capture_default_str();
  command->add_option("template", args->input, "template file (or image)")->required();
  command->add_option("output", args->output, "record or text file to write")->required();
  AddFrameOptions(command, args->frame);
  command->callback([args] { RunExport(*args); });
}

}  // namespace zentrova_cli
