// The pass of oriented means computes whole groups of pixels at once, one
// sweep per window of neighbouring codes the group's codes need, in row
// copies at a fixed pitch. Every
// value it writes must equal the straightforward clipped mean of the image as
// it was when the pass began.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "enhance_test_support.h"
#include "extract/enhance/oriented_mean.h"
#include "image/direction_kernels.h"
#include "stage_workspace.h"
#include "test_support.h"

namespace zentrova {
namespace {

using zentrova_test::Copy;
using zentrova_test::RandomImage;

enum class Fill { kRandom, kZero, kFull, kAlternating };

RowImage TestImage(int width, int height, Fill fill, uint32_t seed) {
  RowImage image = RandomImage(width, height, seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (fill == Fill::kZero) image.At(x, y) = 0;
      if (fill == Fill::kFull) image.At(x, y) = 255;
      if (fill == Fill::kAlternating) image.At(x, y) = (x + y) % 2 ? 255 : 0;
    }
  }
  return image;
}

// Codes of one row in runs of random length (1..9), so that groups hold one
// to many distinct codes: kernel codes, 127, other codes that also mean "no
// direction", and pixels to keep.
void RandomCodes(std::mt19937& random, uint8_t* codes, int width) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> kernel(0, kDirectionCodes - 1);
  std::uniform_int_distribution<int> other(kDirectionCodes, 254);
  std::uniform_int_distribution<int> run(1, 9);
  for (int x = 0; x < width;) {
    const int k = kind(random);
    const uint8_t code = k < 6    ? uint8_t(kernel(random))
                         : k == 6 ? uint8_t(kNoDirection)
                         : k == 7 ? uint8_t(other(random))
                                  : kKeepPixel;
    for (int end = std::min(width, x + run(random)); x < end; ++x) codes[x] = code;
  }
}

// Codes of one row that change by a few steps at a time, as the codes of a
// ridge flow do, from a random start and wrapping from 119 to 0 (or back),
// with now and then a pixel to keep or without direction, and jumps that
// leave a group no single window of codes.
void SmoothCodes(std::mt19937& random, uint8_t* codes, int width) {
  std::uniform_int_distribution<int> start(0, kDirectionCodes - 1);
  std::uniform_int_distribution<int> step(-2, 2);
  std::uniform_int_distribution<int> event(0, 39);
  int code = start(random);
  for (int x = 0; x < width; ++x) {
    const int e = event(random);
    if (e == 0) code = start(random);
    code = (code + step(random) + kDirectionCodes) % kDirectionCodes;
    codes[x] = e == 1 ? kKeepPixel : e == 2 ? uint8_t(kNoDirection) : uint8_t(code);
  }
}

using CodeRow = void (*)(std::mt19937&, uint8_t*, int);

// Runs `pass` over `image` (rows in `rows`, in order) with codes from
// `make_codes` and checks every pixel against the clipped mean of the image
// before the pass.
void CheckPass(OrientedMeanPass& pass, RowImage& image, const std::vector<int>& rows,
               std::mt19937& random, CodeRow make_codes = RandomCodes) {
  const int width = image.width();
  const RowImage before = Copy(image);
  std::vector<std::vector<uint8_t>> codes(size_t(image.height()));
  for (int y : rows) {
    codes[size_t(y)].resize(size_t(width));
    make_codes(random, codes[size_t(y)].data(), width);
    std::copy_n(codes[size_t(y)].data(), width, pass.codes());
    pass.Write(y);
  }
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < width; ++x) {
      const bool written = !codes[size_t(y)].empty() && codes[size_t(y)][size_t(x)] != kKeepPixel;
      const int expected = written ? OrientedMeanClipped(before.rows(), width, image.height(), x, y,
                                                         codes[size_t(y)][size_t(x)])
                                   : before.At(x, y);
      ASSERT_EQ(image.At(x, y), expected)
          << width << "x" << image.height() << " at " << x << "," << y << " code "
          << (written ? codes[size_t(y)][size_t(x)] : -1);
    }
  }
}

std::vector<int> EveryRow(int height) {
  std::vector<int> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = y;
  return rows;
}

TEST(OrientedMeanPass, EveryPixelIsTheClippedMeanOfTheImageBeforeThePass) {
  // Widths around the group size and the border columns, the pipeline's
  // size, the widest image the row copies' fixed pitch holds and one past it
  // (two strips), a whole-finger record's width (two), the widest eight
  // strips hold and one past it (the clipped form); heights around the
  // reach of the kernels.
  const std::pair<int, int> sizes[] = {{7, 5},    {8, 13},   {13, 13},  {19, 17},   {20, 20},
                                       {21, 14},  {27, 31},  {37, 12},  {45, 26},   {280, 320},
                                       {308, 19}, {309, 15}, {388, 40}, {2464, 13}, {2465, 14}};
  uint32_t seed = 1;
  for (auto [width, height] : sizes) {
    for (Fill fill : {Fill::kRandom, Fill::kZero, Fill::kFull, Fill::kAlternating}) {
      RowImage image = TestImage(width, height, fill, ++seed);
      std::optional<OrientedMeanPass> pass =
          OrientedMeanPass::New(image, zentrova_test::StageWorkspace());
      ASSERT_TRUE(pass);
      std::mt19937 random(seed);
      CheckPass(*pass, image, EveryRow(height), random);
      // A second pass over the result, writing only some rows, as the
      // smoothing by levels does.
      pass->Restart();
      std::vector<int> some_rows;
      for (int y = 0; y < height; ++y)
        if (random() % 3 != 0) some_rows.push_back(y);
      CheckPass(*pass, image, some_rows, random);
    }
  }
}

TEST(OrientedMeanPass, CodesThatChangeSlowlyAcrossTheRow) {
  uint32_t seed = 100;
  for (auto [width, height] : {std::pair{280, 320}, std::pair{37, 19}}) {
    for (Fill fill : {Fill::kRandom, Fill::kFull, Fill::kAlternating}) {
      RowImage image = TestImage(width, height, fill, ++seed);
      std::optional<OrientedMeanPass> pass =
          OrientedMeanPass::New(image, zentrova_test::StageWorkspace());
      ASSERT_TRUE(pass);
      std::mt19937 random(seed);
      CheckPass(*pass, image, EveryRow(height), random, SmoothCodes);
    }
  }
}

// Groups of eight and of sixteen pixels (the row kernel's groups on the
// baseline and on the wider tables) whose codes span exactly eight codes
// (one window holds them), nine (two windows), four and five (the first half
// of a window or all of it), and the same across the wrap from 119 to 0,
// each group laid over every kernel code.
TEST(OrientedMeanPass, GroupsAtTheEdgesOfAWindowOfCodes) {
  const int spans[][8] = {{0, 7, 3, 3, 3, 3, 3, 3}, {0, 8, 3, 3, 3, 3, 3, 3},
                          {7, 1, 0, 2, 6, 5, 4, 3}, {0, 1, 2, 3, 4, 5, 6, 8},
                          {0, 0, 0, 0, 0, 0, 0, 7}, {8, 0, 0, 0, 0, 0, 0, 0},
                          {3, 0, 1, 2, 3, 3, 3, 3}, {0, 4, 0, 0, 0, 0, 0, 0}};
  constexpr int kBases = kDirectionCodes / 4;
  for (const int group : {8, 16}) {
    // As many groups as one row copy holds, starting at column
    // kMaxKernelReach (where the row kernel's interior groups start).
    const int per_image = (kernels::kOrientedMeanPitch - 4 * kMaxKernelReach) / group;
    for (const auto& span : spans) {
      for (int chunk = 0; chunk < kBases; chunk += per_image) {
        const int groups = std::min(per_image, kBases - chunk);
        const int width = group * groups + 2 * kMaxKernelReach;
        RowImage image = TestImage(width, 2 * kMaxKernelReach + 1, Fill::kRandom, 7);
        const RowImage before = Copy(image);
        std::optional<OrientedMeanPass> pass =
            OrientedMeanPass::New(image, zentrova_test::StageWorkspace());
        ASSERT_TRUE(pass);
        std::vector<uint8_t> codes(size_t(width), kKeepPixel);
        for (int g = 0; g < groups; ++g) {
          const int base = 4 * (chunk + g);
          const int x0 = kMaxKernelReach + group * g;
          for (int i = 0; i < group; ++i)
            codes[size_t(x0 + i)] =
                uint8_t((base + span[i % 8] + kDirectionCodes - 4) % kDirectionCodes);
        }
        for (int y = 0; y < image.height(); ++y) {
          std::copy(codes.begin(), codes.end(), pass->codes());
          pass->Write(y);
        }
        const int y = kMaxKernelReach;
        for (int x = 0; x < width; ++x) {
          const int expected = codes[size_t(x)] == kKeepPixel
                                   ? before.At(x, y)
                                   : OrientedMeanClipped(before.rows(), width, image.height(), x, y,
                                                         codes[size_t(x)]);
          ASSERT_EQ(image.At(x, y), expected)
              << "groups of " << group << ", column " << x << " code " << int(codes[size_t(x)]);
        }
      }
    }
  }
}

TEST(OrientedMeanPass, ExtremeSumsOfEveryKernel) {
  // All 255 gives the largest sums (kKernelWeightSum x 255); a single bright
  // pixel, the smallest non-zero ones. Every code across one row.
  const int width = kDirectionCodes + 2 * kMaxKernelReach + 2;
  for (int fill : {255, 0}) {
    RowImage image = zentrova_test::Filled(uint8_t(fill), width, 2 * kMaxKernelReach + 3);
    image.At(width / 2, kMaxKernelReach + 1) = 255;
    const RowImage before = Copy(image);
    std::optional<OrientedMeanPass> pass =
        OrientedMeanPass::New(image, zentrova_test::StageWorkspace());
    ASSERT_TRUE(pass);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < width; ++x) pass->codes()[x] = uint8_t((x + y) % kDirectionCodes);
      pass->Write(y);
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(image.At(x, y), OrientedMeanClipped(before.rows(), width, image.height(), x, y,
                                                      (x + y) % kDirectionCodes))
            << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zentrova
