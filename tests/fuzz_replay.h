// Replays a fuzz target on fixed pseudo-random inputs and on every file of
// its corpus, fuzz/corpus/<corpus>/.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace zentrova_test {

using Target = int (*)(const uint8_t*, size_t);

inline void Replay(Target target, const char* corpus, int random_inputs, size_t max_size) {
  std::mt19937 rng(12345);
  for (int i = 0; i < random_inputs; ++i) {
    std::vector<uint8_t> input(1 + rng() % max_size);
    for (uint8_t& b : input) b = uint8_t(rng());
    target(input.data(), input.size());
  }
  const std::filesystem::path dir =
      std::filesystem::path(ZENTROVA_SOURCE_DIR) / "fuzz/corpus" / corpus;
  // Every target has a seed corpus in the tree: a missing folder is a fault.
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  // In name order. No SCOPED_TRACE: a target that finds a fault traps the
  // process, so a trace would never be printed, and on Windows GoogleTest
  // keeps the trace in a thread-local slot watched by a thread of its own,
  // which crashed the test program at exit now and then under Wine. To name
  // the input that traps, run the target's libFuzzer build on the folder.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    target(input.data(), input.size());
  }
  EXPECT_GT(files.size(), 0u) << dir;
}

}  // namespace zentrova_test
