// The golden whole-finger records of the bundled samples (tests/golden/
// *.iso.hex): which sample at which resolution, and the file's bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zentrova_test {

struct GoldenRecord {
  const char* sample;  // samples/<sample>.pgm
  int dpi;
  const char* file;  // tests/golden/<file>
};

inline constexpr GoldenRecord kGoldenRecords[] = {
    {"finger1_1", 500, "finger1_1.iso.hex"},
    {"finger2_2", 500, "finger2_2.iso.hex"},
    {"finger3_3", 500, "finger3_3.iso.hex"},
    {"finger2_1", 400, "finger2_1_400dpi.iso.hex"},
};

// A golden record file: one comment line, then the bytes in hex.
inline std::optional<std::vector<uint8_t>> ReadGoldenRecord(const std::string& path) {
  std::ifstream in(path);
  std::string comment;
  if (!std::getline(in, comment) || comment.empty() || comment[0] != '#') return std::nullopt;
  std::vector<uint8_t> bytes;
  unsigned value = 0;
  while (in >> std::hex >> value) {
    if (value > 255) return std::nullopt;
    bytes.push_back(uint8_t(value));
  }
  return bytes;
}

}  // namespace zentrova_test
