// zentrova-cli import --format iso|ansi RECORD OUT.bin
// An ISO/IEC 19794-2:2005 or ANSI INCITS 378-2004 finger minutiae record as
// a 480-byte template. A malformed record is refused and nothing is written.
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

struct ImportArguments {
  std::string format = "iso";
  std::string input, output;
};

void RunImport(const ImportArguments& args) {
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
  command->add_option("--format", args->format, "iso (19794-2:2005) or ansi (378-2004)")
      ->check(CLI::IsMember({"iso", "ansi"}))
      ->capture_default_str();
  command->add_option("record", args->input, "record file")->required();
  command->add_option("output", args->output, "template file to write")->required();
  command->callback([args] { RunImport(*args); });
}

}  // namespace zentrova_cli
