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

// What a command prints.
std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  EXPECT_TRUE(pipe) << command;
  std::string output;
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  return output;
}

TEST(SharedLibrary, ExportsOnlyListedNames) {
  if (std::system("command -v nm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nm not available";
  const std::set<std::string> listed = ExportListNames();
  ASSERT_TRUE(listed.count("Encoder")) << "export list not read from " << ZENTROVA_EXPORTS_MAP;

  const std::string output =
      Output(std::string("nm -D --defined-only '") + ZENTROVA_SHARED_LIBRARY + "'");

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

// The scanner stack and the window system are loaded by name when first
// needed: the library links nothing beyond the C and C++ runtimes (and the
// sanitizer runtimes in that build), so a matching server needs neither.
TEST(SharedLibrary, NeedsOnlyTheLanguageRuntimes) {
  if (std::system("command -v readelf >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "readelf not available";
  const std::string output = Output(std::string("readelf -d '") + ZENTROVA_SHARED_LIBRARY + "'");
  const std::string allowed[] = {"libstdc++.so", "libm.so",    "libgcc_s.so",
                                 "libc.so",      "ld-linux",   "libasan.so",
                                 "libubsan.so",  "libpthread", "libdl.so"};
  std::istringstream lines(output);
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find("(NEEDED)");
    if (open == std::string::npos) continue;
    ++needed;
    const size_t begin = line.find('[') + 1, end = line.find(']');
    const std::string name = line.substr(begin, end - begin);
    bool runtime = false;
    for (const std::string& prefix : allowed) runtime = runtime || name.rfind(prefix, 0) == 0;
    EXPECT_TRUE(runtime) << "libzentrova.so needs " << name;
  }
  EXPECT_GT(needed, 0) << output;
}

}  // namespace
#endif
