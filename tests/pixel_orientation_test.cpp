#include "extract/frontend/pixel_orientation.h"

#include <gtest/gtest.h>

#include <vector>

#include "extract/extract_types.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

struct Result {
  RowImage coherence;
  RowImage orientation;
  std::vector<uint8_t> anisotropy;
};

Result Estimate(RowImage gray, int half = 12, uint8_t orientation_fill = 0) {
  const int width = gray.width();
  const int height = gray.height();
  Result r{std::move(gray), zentrova_test::Filled(orientation_fill, width, height), {}};
  r.anisotropy.assign(size_t(r.coherence.width()) * r.coherence.height(), 99);
  PixelOrientation(r.coherence, r.orientation, {.half = half}, r.anisotropy.data(),
                   zentrova_test::StageWorkspace());
  return r;
}

TEST(PixelOrientation, UniformImageHasNoDirection) {
  Result r = Estimate(zentrova_test::Filled(90, 60, 50));
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 60; ++x) {
      ASSERT_EQ(r.orientation.At(x, y), kNoDirection);
      ASSERT_EQ(r.coherence.At(x, y), 255);
      ASSERT_EQ(r.anisotropy[y * 60 + x], 0);
    }
  }
}

// Rows alternately 0 and 255: direction along the rows, fully directional,
// and a perfectly clear direction. Background pixels keep their bit and are
// estimated like the others.
TEST(PixelOrientation, HorizontalStripes) {
  RowImage stripes = zentrova_test::Filled(0, 60, 50);
  for (int y = 1; y < 50; y += 2) std::fill_n(stripes.Row(y), 60, 255);
  Result r = Estimate(std::move(stripes), 12, kBackgroundBit);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 60; ++x) {
      ASSERT_EQ(r.orientation.At(x, y), kBackgroundBit | 0) << x << "," << y;
      ASSERT_EQ(r.coherence.At(x, y), 0) << x << "," << y;
      ASSERT_EQ(r.anisotropy[y * 60 + x], 63) << x << "," << y;
    }
  }
}

// Three rows 0 / 125 / 0 and 125 interior columns: the vertical energy of a
// window over the whole image is 2 x 125 x 125 = 31250, too weak for a
// coherence; one brighter pixel below lifts it to 31251 and the clear
// direction shows.
TEST(PixelOrientation, WeakEnergyBoundary) {
  for (int extra : {0, 1}) {
    RowImage gray = zentrova_test::Filled(0, 127, 3);
    std::fill_n(gray.Row(1), 127, 125);
    if (extra) gray.At(63, 2) = 251;
    Result r = Estimate(std::move(gray), 100);
    EXPECT_EQ(r.orientation.At(63, 1), 0) << extra;
    EXPECT_EQ(r.coherence.At(63, 1), extra ? 0 : 255) << extra;
  }
}

TEST(PixelOrientation, AnisotropyStaysInRangeOnNoise) {
  RowImage noise = zentrova_test::Filled(0, 80, 70);
  uint32_t state = 12345;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) {
      state = state * 1103515245u + 12345u;
      noise.At(x, y) = uint8_t(state >> 24);
    }
  Result r = Estimate(std::move(noise));
  for (uint8_t a : r.anisotropy) ASSERT_LE(a, 63);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) {
      const int code = r.orientation.At(x, y) & kCodeMask;
      ASSERT_TRUE(code < 120 || code == kNoDirection);
    }
}

}  // namespace
}  // namespace zentrova
