// The shared library exports nothing but the names of its export list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

// Zentrova.dll's export table is checked in win32/dll_image_test.cpp.
#if !defined(_WIN32)
namespace {

// The names of the global section of the linker's export list.
std::set<std::string> ExportListNames() {
  std::ifstream in(ZENTROVA_EXPORTS_MAP);
  std::set<std::string> names;
  std::string word;
  bool global = false;
  while (in >> word) {
    if (word == "global:") {
      global = true;
    } else if (word == "local:") {
      global = false;
    } else if (global && word.back() == ';') {
      names.insert(word.substr(0, word.size() - 1));
    }
  }
  return names;
}

TEST(SharedLibrary, ExportsOnlyListedNames) {
  if (std::system("command -v nm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nm not available";
  const std::set<std::string> listed = ExportListNames();
  ASSERT_TRUE(listed.count("Encoder")) << "export list not read from " << ZENTROVA_EXPORTS_MAP;

  const std::string command = std::string("nm -D --defined-only '") + ZENTROVA_SHARED_LIBRARY + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);

  std::set<std::string> exported;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) exported.insert(name);
  }
  EXPECT_TRUE(exported.count("Encoder")) << output;
  for (const std::string& name : exported) EXPECT_TRUE(listed.count(name)) << name;
}

}  // namespace
#endif
