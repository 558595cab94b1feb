// The record commands' shared option: a false match rate for the threshold.
#include "commands.h"
#include "tool_error.h"
#include "zentrova/record.h"

namespace zentrova_cli {

// Turns a false match rate into the score threshold for record comparisons. Rates are compared as
// text, so "0.001" is refused although it equals 1e-3, and the list in AddFmrOption must stay in
// step with this one.
int RecordThresholdForFmr(const std::string& fmr) {
  if (fmr == "1e-2") return ZENTROVA_RECORD_SCORE_FMR_1E2;
  if (fmr == "1e-3") return ZENTROVA_RECORD_SCORE_FMR_1E3;
  if (fmr == "1e-4") return ZENTROVA_RECORD_SCORE_FMR_1E4;
  if (fmr == "1e-5") return ZENTROVA_RECORD_SCORE_FMR_1E5;
  throw zentrova_tools::ToolError("--fmr", "expected 1e-2, 1e-3, 1e-4 or 1e-5, not '" + fmr + "'");
}

// The default shown in the help is what fmr holds at this call.
void AddFmrOption(CLI::App* command, std::string& fmr) {
  command
      ->add_option("--fmr", fmr,
                   "records: the false match rate whose score threshold decides (1e-2, 1e-3, "
                   "1e-4 or 1e-5)")
      ->check(CLI::IsMember({"1e-2", "1e-3", "1e-4", "1e-5"}))
      ->capture_default_str();
}

}  // namespace zentrova_cli
