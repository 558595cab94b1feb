// zentrova-cli import --format iso|ansi RECORD OUT.bin
// zentrova-cli import --format xyt --size WxH XYT OUT.iso
// An ISO/IEC 19794-2:2005 or ANSI INCITS 378-2004 finger minutiae record as
// a 480-byte template. A malformed record is refused and nothing is written.
// NBIS xyt text (of an image of W x H pixels at 500 dpi) becomes an ISO
// record for the record commands (match, identify, dedup --record).
#include <cstdio>
#include <memory>

#include "commands.h"
#include "exchange_files.h"
#include "record_files.h"
#include "output_files.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/interop.h"

namespace zentrova_cli {

namespace {

using namespace zentrova_tools;

struct ImportArguments {
  std::string format = "iso";
  std::string input, output;
  std::string size;
};

void RunXytImport(const ImportArguments& args) {
  int width = 0, height = 0;
  char x = 0, extra = 0;
  if (std::sscanf(args.size.c_str(), "%d%c%d%c", &width, &x, &height, &extra) != 3 || x != 'x')
    throw ToolError("--size", "expected WIDTHxHEIGHT of the xyt text's image, e.g. 388x374");
  const std::vector<uint8_t> text = ReadRecordFile(args.input);
  const Record record =
      XytToIsoRecord(std::string(text.begin(), text.end()), width, height, args.input);
  WriteFileAtomically(args.output, record.data(), record.size());
  std::printf("%s: ISO record of %d minutiae, %zu bytes\n", args.output.c_str(),
              int(record[27]), record.size());
}

void RunImport(const ImportArguments& args) {
  if (args.format == "xyt") return RunXytImport(args);
  if (!args.size.empty()) throw ToolError("--size", "only for --format xyt");
  const int32_t format = ParseExchangeFormat(args.format);
  const std::vector<uint8_t> record = ReadRecordFile(args.input);
  Template t(ZENTROVA_TEMPLATE_SIZE);
  const int32_t result =
      ImportMinutiaRecord(record.data(), int32_t(record.size()), format, t.data());
  if (result != ZENTROVA_OK) throw ToolError(args.input, ZentrovaResultName(result));
  WriteFileAtomically(args.output, t.data(), t.size());
  std::printf("%s: %s\n", args.output.c_str(), DescribeTemplate(t).c_str());
}

}  // namespace

void RegisterImportCommand(CLI::App& app) {
  auto args = std::make_shared<ImportArguments>();
  CLI::App* command =
      app.add_subcommand("import", "read an ISO or ANSI minutiae record into a template");
  command
      ->add_option("--format", args->format,
                   "iso (19794-2:2005) or ansi (378-2004) into a template, or xyt (NBIS text) "
                   "into an ISO record")
      ->check(CLI::IsMember({"iso", "ansi", "xyt"}))
      ->capture_default_str();
  command->add_option("--size", args->size, "xyt: the image's WIDTHxHEIGHT at 500 dpi");
  command->add_option("record", args->input, "record file (or xyt text)")->required();
  command->add_option("output", args->output, "template file (or ISO record) to write")
      ->required();
  command->callback([args] { RunImport(*args); });
}

}  // namespace zentrova_cli
