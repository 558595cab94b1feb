// zentrova-cli: the command-line program over the library. Every command is
// one file beside this one (see commands.h); `zentrova-cli --help` lists them.
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "temporary_files.h"
#include "tool_error.h"

namespace zentrova_cli {

namespace {
// Runs exactly one subcommand per process and turns its outcome into the exit status. Each
// Register function attaches a callback that runs inside app.parse, so a command does all its work
// within main's try block. A command reports an outcome through SetExitStatus, which main returns
// after a normal parse, or throws, and main maps the exception to a status. The Add functions bind
// shared options by reference, so the argument fields must outlive the parse.
int exit_status = zentrova_tools::kExitOk;
}  // namespace

void SetExitStatus(int status) {
  exit_status = status;
}

// An empty dpi leaves options.dpi at its default; "auto" and a positive whole number are the only
// other accepted values.
zentrova_tools::FrameOptions FrameArguments::Options() const {
  zentrova_tools::FrameOptions options;
  options.fit = zentrova_tools::ParseFitRule(fit);
  if (dpi == "auto") {
    options.dpi = zentrova_tools::kDpiFromFile;
  } else if (!dpi.empty()) {
    // stoi stops at the first character that is no digit, so used tells whether the whole text was
    // a number: "500dpi" gives 500 with used 3 against a size of 6 and is refused.
    size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(dpi, &used);
    } catch (...) {
      // dpi is not empty here, so a used of 0 fails the size test below and gives the same error
      // as trailing text.
      used = 0;
    }
    if (used != dpi.size() || value <= 0)
      throw zentrova_tools::ToolError(
          "--dpi", "expected a resolution in dots per inch or auto, not '" + dpi + "'");
    options.dpi = value;
  }
  return options;
}

void AddFrameOptions(CLI::App* command, FrameArguments& arguments) {
  command
      ->add_option("--fit", arguments.fit,
                   "how an image of another size becomes 280 x 320: centre (centre crop or white "
                   "padding), finger (the window centred on the finger) or auto (finger unless "
                   "already 280 x 320)")
      ->check(CLI::IsMember({"auto", "centre", "center", "finger"}))
      ->capture_default_str();
  command->add_option("--dpi", arguments.dpi,
                      "resample from N dots per inch (or the file's own resolution with 'auto') "
                      "to 500 dpi first");
}

void AddJsonFlag(CLI::App* command, bool& json) {
  command->add_flag("--json", json, "print JSON (one object, or one line per item in batch mode)");
}

void AddLevelOption(CLI::App* command, int& level) {
  command->add_option("--level", level, "security level 0..4 (score thresholds 30..100)")
      ->check(CLI::Range(0, 4))
      ->capture_default_str();
}

void PrintJson(const nlohmann::json& value) {
  // dump without an indent keeps the value on one line, which batch mode's one object per line
  // relies on.
  std::cout << value.dump() << std::endl;
}

}  // namespace zentrova_cli

int main(int argc, char** argv) {
  // Ctrl-C or SIGTERM leaves no temporary file behind.
  zentrova_tools::RemoveTemporaryFilesOnSignals();
  CLI::App app{"zentrova-cli: fingerprint templates from images, comparison, search, pictures"};
  app.set_version_flag("--version", std::string("zentrova-cli ") + ZENTROVA_CLI_VERSION);
  app.require_subcommand(1, 1);
  zentrova_cli::RegisterExtractCommand(app);
  zentrova_cli::RegisterMatchCommand(app);
  zentrova_cli::RegisterIdentifyCommand(app);
  zentrova_cli::RegisterGalleryCommand(app);
  zentrova_cli::RegisterDedupCommand(app);
  zentrova_cli::RegisterEnrolCommand(app);
  zentrova_cli::RegisterShowCommand(app);
  zentrova_cli::RegisterExportCommand(app);
  zentrova_cli::RegisterImportCommand(app);
  zentrova_cli::RegisterCaptureCommand(app);
  zentrova_cli::RegisterEvaluateCommand(app);
  zentrova_cli::RegisterDemoCommand(app);
  app.footer(
      "Exit status: 0 done (templates match, every image extracted); 1 a negative answer (no "
      "match, image too poor, merge refused; in batch mode some images rejected); 2 bad "
      "arguments or input (unreadable, corrupt or truncated file, invalid template, output that "
      "cannot be written; in batch mode some inputs failed); 3 out of memory.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version arrive here. Success derives from ParseError, so this handler must stay
    // ahead of the next one.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zentrova-cli: %s (see --help)\n", e.what());
    return zentrova_tools::kExitBadInput;
  } catch (const zentrova_tools::ToolError& e) {
    // Flushes results already printed so that they come before the error message on a shared
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "zentrova-cli: %s\n", e.what());
    return e.status();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zentrova-cli: out of memory\n");
    return zentrova_tools::kExitFailure;
  }
  return zentrova_cli::exit_status;
}
