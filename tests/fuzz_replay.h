// Replays a fuzz target on fixed pseudo-random inputs and on every file of
// its corpus, fuzz/corpus/<corpus>/.
#pragma once

#include <gtest/gtest.h>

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
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++replayed;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    target(input.data(), input.size());
  }
  EXPECT_GT(replayed, 0) << dir;
}

}  // namespace zentrova_test
