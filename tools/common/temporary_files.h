// Files the command-line program writes under temporary names, removed when
// the program is interrupted (SIGINT, Ctrl-C) or told to end (SIGTERM)
// before they are renamed into place or cleaned up: the signal handler
// unlinks every file still registered, then ends the program by the same
// signal, so that its exit status tells what ended it.
#pragma once

#include <cstddef>
#include <string>

namespace zentrova_tools {

// Installs the handler for SIGINT and SIGTERM (once; later calls do
// nothing).
void RemoveTemporaryFilesOnSignals();

// Registers a temporary file for the handler while the object lives; the
// owner still removes or renames the file itself. At most kMaxTemporaryFiles
// are registered at once (one per worker thread is the most the commands
// need); beyond that a file is not registered.
inline constexpr size_t kMaxTemporaryFiles = 512;
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace zentrova_tools
