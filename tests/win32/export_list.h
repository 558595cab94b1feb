// The list of Zentrova.dll's exports (src/api/exports_win32.txt), as the
// export tests read it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zentrova_test {

struct Export {
  std::string name;
  bool callee_cleans = true;  // stdcall; false for cdecl
  std::string arguments;      // one letter per 32-bit argument: i number, p pointer, n null pointer
  bool well_formed = true;
};

inline std::vector<Export> ReadExportList(const std::string& path) {
  std::vector<Export> exports;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Export e;
    std::string convention;
    fields >> e.name >> convention;
    for (std::string argument; fields >> argument;) {
      e.well_formed = e.well_formed && (argument == "i" || argument == "p" || argument == "n");
      e.arguments += argument;
    }
    e.callee_cleans = convention == "stdcall";
    e.well_formed = e.well_formed && (convention == "stdcall" || convention == "cdecl");
    if (!e.name.empty()) exports.push_back(e);
  }
  return exports;
}

}  // namespace zentrova_test
