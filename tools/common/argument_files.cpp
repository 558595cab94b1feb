/*
 * Expands a mixed list of files and folders into one flat list of files, keeping the order of the
 * arguments.
 */
#include "argument_files.h"

#include <algorithm>

#include "tool_error.h"

namespace zentrova_tools {

namespace fs = std::filesystem;

std::vector<std::string> FilesInArguments(const std::vector<std::string>& arguments,
                                          bool (*wanted)(const fs::directory_entry&),
                                          const std::string& none_found) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    std::error_code ec;
    // A path that does not exist is no folder either, so it is passed on as a file.
    if (!fs::is_directory(argument, ec)) {
      files.push_back(argument);
      continue;
    }
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec))
      if (wanted(entry)) found.push_back(entry.path().string());
    // A folder that cannot be opened yields an end iterator, so it ends here too.
    if (found.empty()) throw ToolError(argument, none_found);
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace zentrova_tools
