// Shared helpers of the test suite: real images from the data folder (tests
// skip when it is absent) and small images drawn as ASCII rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../tools/pgm_io.h"
#include "image/row_image.h"

namespace zentrova_test {

// The 280 x 320 sets of real prints, e.g. "FVC2002_DB1_B".
inline const char* const kDataSets[] = {"FVC2002_DB1_B", "FVC2002_DB3_B", "FVC2002_DB4_B"};

inline std::filesystem::path DataDir() {
  return ZENTROVA_DATA_DIR;
}

inline bool HaveData() {
  return std::filesystem::exists(DataDir() / "FVC2002_DB1_B_280x320" / "101_1.pgm");
}

// Image "FINGER_IMPRESSION" (for example "101_1") of a set, 280 x 320.
inline std::optional<zentrova_io::GrayImage> LoadPrint(const std::string& set,
                                                       const std::string& name) {
  return zentrova_io::ReadPgm((DataDir() / (set + "_280x320") / (name + ".pgm")).string());
}

#define ZENTROVA_REQUIRE_DATA()                                                           \
  do {                                                                                    \
    if (!zentrova_test::HaveData())                                                       \
      GTEST_SKIP() << "real fingerprint images not found in " << zentrova_test::DataDir() \
                   << "; skipping";                                                       \
  } while (0)

// An image drawn as rows of characters: '#' is `on`, every other character
// `off`. All rows must have the same length.
inline zentrova::RowImage FromAscii(const std::vector<std::string>& rows, uint8_t on = 0,
                                    uint8_t off = 255) {
  auto image = zentrova::NewRowImage(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) image->At(x, y) = rows[y][x] == '#' ? on : off;
  return std::move(*image);
}

// A full-size image filled with one value.
inline zentrova::RowImage Filled(uint8_t value, int width = zentrova::kImageWidth,
                                 int height = zentrova::kImageHeight) {
  auto image = zentrova::NewRowImage(width, height);
  zentrova::FillRowImage(*image, value);
  return std::move(*image);
}

}  // namespace zentrova_test
