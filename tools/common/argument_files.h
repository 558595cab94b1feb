// The input files that command-line arguments name, where an argument may
// be a file or a folder of them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zentrova_tools {

// Files as they are, folders by the entries in them that wanted accepts, in
// name order. Throws ToolError "<folder>: <none_found>" for a folder without
// any.
std::vector<std::string> FilesInArguments(const std::vector<std::string>& arguments,
                                          bool (*wanted)(const std::filesystem::directory_entry&),
                                          const std::string& none_found);

}  // namespace zentrova_tools
