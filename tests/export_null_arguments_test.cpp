// Every pointer argument of every export set to null in turn, and the size
// arguments just off their accepted values: each call gives its documented
// code and leaves the caller's other buffers as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

namespace {

// Runs one table of refused calls against a single set of buffers, then checks two optional
// pointers that may be null. A real print is extracted first, because its template serves as the
// valid partner in the match and sort cases. The table's lambdas hold references to the buffers,
// the score and the observer count, so a stray write from one call shows up in the checks that
// follow it. The closing calls reuse the same print and template and must succeed.
constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;
// The cast comes before the multiplication, so the product is computed in size_t rather than int.
constexpr size_t kImageSize = size_t(kW) * kH;
constexpr size_t kTemplate = ZENTROVA_TEMPLATE_SIZE;

// Buffers a call may not touch, filled with a mark, and a real template.
struct Buffers {
  // Parentheses matter in these initialisers: braces would make a list of two elements instead of
  // a filled vector. The case with width kW + 1 describes kH more pixels than this buffer holds,
  // so the call has to refuse before reading that far.
  std::vector<uint8_t> image = std::vector<uint8_t>(kImageSize, 0xAB);
  std::vector<uint8_t> feature = std::vector<uint8_t>(kTemplate, 0xCD);
  std::vector<int32_t> order = std::vector<int32_t>(4, -7);
  std::vector<uint8_t> print;
  // Zero-filled until the test extracts the sample into it.
  std::vector<uint8_t> probe = std::vector<uint8_t>(kTemplate);
};

// The user pointer must address an int that outlives the call; each callback adds one to it.
void ZENTROVA_CALL CountObserved(const char*, int32_t, int32_t, const uint8_t*, void* user) {
  ++*static_cast<int*>(user);
}

TEST(ExportArguments, NullPointersAndSizesOffByOne) {
  Buffers b;
  const auto sample =
      zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/finger1_1.pgm");
  // Stops the test here, since the next line dereferences the result.
  ASSERT_TRUE(sample);
  b.print = sample->pixels;
  {
    // Extraction takes a writable image, so it works on a copy and b.print stays as read for the
    // second extraction at the end.
    std::vector<uint8_t> scratch = b.print;
    ASSERT_EQ(::ExtractFeatures(scratch.data(), kW, kH, b.probe.data()), ZENTROVA_OK);
  }
  // Points into b.probe's storage, so that vector must not be resized while the cases run.
  const uint8_t* t = b.probe.data();
  int observed = 0;
  // Starts at a nonzero value so that the final check for 0 proves a refused comparison wrote it.
  int32_t score = 99;

  const struct Case {
    const char* call;
    std::function<int32_t()> run;
    int32_t expected;
  } cases[] = {
      {"Encoder(null, 480)", [] { return Encoder(nullptr, 480); }, 0},
      {"Encoder(feature, 0)", [&] { return Encoder(b.feature.data(), 0); }, 0},
      {"Encoder(feature, -1)", [&] { return Encoder(b.feature.data(), -1); }, 0},
      {"ExtractFeatures(null image)",
       [&] { return ::ExtractFeatures(nullptr, kW, kH, b.feature.data()); }, ZENTROVA_INVALID},
      {"ExtractFeatures(null feature)",
       [&] { return ::ExtractFeatures(b.image.data(), kW, kH, nullptr); }, ZENTROVA_INVALID},
      {"ExtractFeatures(width - 1)",
       [&] { return ::ExtractFeatures(b.image.data(), kW - 1, kH, b.feature.data()); },
       ZENTROVA_INVALID},
      {"ExtractFeatures(width + 1)",
       [&] { return ::ExtractFeatures(b.image.data(), kW + 1, kH, b.feature.data()); },
       ZENTROVA_INVALID},
      {"ExtractFeatures(height - 1)",
       [&] { return ::ExtractFeatures(b.image.data(), kW, kH - 1, b.feature.data()); },
       ZENTROVA_INVALID},
      {"ExtractFeatures(height + 1)",
       [&] { return ::ExtractFeatures(b.image.data(), kW, kH + 1, b.feature.data()); },
       ZENTROVA_INVALID},
      {"ExtractFeaturesObserved(null image)",
       [&] {
         // The observer is a working one, so the null image alone accounts for the refusal and any
         // callback made before it is counted.
         return ExtractFeaturesObserved(nullptr, kW, kH, b.feature.data(), CountObserved,
                                        &observed);
       },
       ZENTROVA_INVALID},
      {"ExtractFeaturesObserved(null feature)",
       [&] {
         return ExtractFeaturesObserved(b.image.data(), kW, kH, nullptr, CountObserved, &observed);
       },
       ZENTROVA_INVALID},
      {"GetFinger(null image)", [&] { return ::GetFinger(0, nullptr, b.feature.data()); },
       ZENTROVA_DEVICE_ERROR},
      {"GetFinger(null feature)", [&] { return ::GetFinger(0, b.image.data(), nullptr); },
       ZENTROVA_DEVICE_ERROR},
      {"MatchFinger(null, t)", [&] { return ::MatchFinger(nullptr, t, 2); }, ZENTROVA_INVALID},
      {"MatchFinger(t, null)", [&] { return ::MatchFinger(t, nullptr, 2); }, ZENTROVA_INVALID},
      {"MatchFingerScore(null, t)", [&] { return ::MatchFingerScore(nullptr, t, 2, &score); },
       ZENTROVA_INVALID},
      {"MatchFingerScore(t, null)", [&] { return ::MatchFingerScore(t, nullptr, 2, &score); },
       ZENTROVA_INVALID},
      {"GetSortedIndex(null probe)",
       [&] { return ::GetSortedIndex(nullptr, t, 1, b.order.data()); }, ZENTROVA_BAD_GALLERY},
      {"GetSortedIndex(null gallery)",
       [&] { return ::GetSortedIndex(t, nullptr, 1, b.order.data()); }, ZENTROVA_BAD_GALLERY},
      {"GetSortedIndex(null order)", [&] { return ::GetSortedIndex(t, t, 1, nullptr); },
       ZENTROVA_BAD_GALLERY},
      {"DisplayImage(null pixels)",
       [&] { return ::DisplayImage(nullptr, 0, 0, 10, 10, nullptr, 4, 4); }, ZENTROVA_INVALID},
  };
  // The marks are not refilled between cases, so after an overwrite every later case fails too;
  // the first label reported names the call responsible.
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), c.expected) << c.call;
    EXPECT_EQ(b.image, std::vector<uint8_t>(kImageSize, 0xAB)) << c.call;
    EXPECT_EQ(b.feature, std::vector<uint8_t>(kTemplate, 0xCD)) << c.call;
    EXPECT_EQ(b.order, std::vector<int32_t>(4, -7)) << c.call;
  }
  EXPECT_EQ(observed, 0) << "an observer was called for a refused call";
  EXPECT_EQ(score, 0) << "no comparison made: the score reads 0";

  // A null observer runs the plain extraction.
  std::vector<uint8_t> image = b.print, feature(kTemplate);
  EXPECT_EQ(ExtractFeaturesObserved(image.data(), kW, kH, feature.data(), nullptr, nullptr),
            ZENTROVA_OK);
  // Byte equality with the earlier template requires extraction to be deterministic as well as
  // unaffected by the missing observer.
  EXPECT_EQ(feature, b.probe);
  // A null score pointer still compares.
  EXPECT_EQ(::MatchFingerScore(t, t, 4, nullptr), ZENTROVA_OK);
}

}  // namespace
