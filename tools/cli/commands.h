// The commands of zentrova-cli. Each lives in <name>_command.cpp and adds
// itself to the program as a CLI11 subcommand; its callback does the work
// and reports the exit status through SetExitStatus (see
// tools/common/tool_error.h for the statuses). A ToolError thrown from a
// callback ends the program with its one-line message and status.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <string>

#include "frame_loading.h"

namespace zentrova_cli {

void RegisterCaptureCommand(CLI::App& app);
void RegisterDedupCommand(CLI::App& app);
void RegisterDemoCommand(CLI::App& app);
void RegisterEnrolCommand(CLI::App& app);
void RegisterEvaluateCommand(CLI::App& app);
void RegisterExportCommand(CLI::App& app);
void RegisterExtractCommand(CLI::App& app);
void RegisterGalleryCommand(CLI::App& app);
void RegisterIdentifyCommand(CLI::App& app);
void RegisterImportCommand(CLI::App& app);
void RegisterMatchCommand(CLI::App& app);
void RegisterShowCommand(CLI::App& app);

// The exit status of the program (the last one set wins; kExitOk otherwise).
void SetExitStatus(int status);

// Options that many commands share.
struct FrameArguments {
  std::string fit = "auto";
  std::string dpi;                               // "", "auto" or a number
  zentrova_tools::FrameOptions Options() const;  // throws ToolError on a bad value
};
// --fit centre|finger|auto and --dpi N|auto.
void AddFrameOptions(CLI::App* command, FrameArguments& arguments);
// --json.
void AddJsonFlag(CLI::App* command, bool& json);
// --level N (0..4, default 2).
void AddLevelOption(CLI::App* command, int& level);

// --fmr 1e-2|1e-3|1e-4|1e-5 (default 1e-3): the record score threshold of
// that false match rate (zentrova/record.h), by RecordThresholdForFmr.
void AddFmrOption(CLI::App* command, std::string& fmr);
int RecordThresholdForFmr(const std::string& fmr);

// Prints a JSON value as one line on stdout.
void PrintJson(const nlohmann::json& value);

}  // namespace zentrova_cli
