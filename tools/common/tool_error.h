// Errors of the command-line tools and the exit statuses they end with.
#pragma once

#include <stdexcept>
#include <string>

namespace zentrova_tools {

// Exit statuses of zentrova-cli, the same for every command.
enum ExitStatus : int {
  kExitOk = 0,        // done; templates match; every image extracted
  kExitNegative = 1,  // a clean negative answer: no match, image rejected as too poor,
                      // merge refused; in batch mode: some images were rejected
  kExitBadInput = 2,  // bad arguments or input: unreadable, corrupt or truncated image,
                      // invalid template, output that cannot be written; in batch mode:
                      // some inputs could not be read (the others were still done)
  kExitFailure = 3,   // the library ran out of working memory
};

// A failure that ends one item of work with one line for the user:
// "<subject>: <what is wrong>".
class ToolError : public std::runtime_error {
 public:
  ToolError(const std::string& subject, const std::string& what, int status = kExitBadInput)
      : std::runtime_error(subject.empty() ? what : subject + ": " + what), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace zentrova_tools
