// End-to-end checks of the extraction on real prints and on plain images:
// the outcome of every return path, determinism, and loose plausibility of
// the minutiae.
#include "extract/extract_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "digest.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

using Template = std::array<uint8_t, kTemplateSize>;
using Pixels = std::vector<uint8_t>;

struct Extraction {
  int result = 0;
  Template feature{};  // unscrambled when the extraction succeeded
  Pixels buffer;       // the caller's image buffer after the call
};

Extraction Extract(const Pixels& input) {
  Extraction e;
  e.buffer = input;
  e.feature.fill(0xA5);
  e.result = ExtractFeatures(e.buffer.data(), e.feature.data());
  if (e.result == ZENTROVA_OK) Encoder(e.feature.data(), kTemplateSize);
  return e;
}

// The sanitised build runs about twenty times slower: it checks the first two
// impressions of half the fingers, the optimised build every print.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLastFinger = 105;
constexpr int kImpressions = 2;
#else
constexpr int kLastFinger = 110;
constexpr int kImpressions = 8;
#endif
constexpr int kFirstFinger = 101;
constexpr int kPrintCount = 3 * (kLastFinger - kFirstFinger + 1) * kImpressions;

std::string PrintName(int finger, int impression) {
  return std::to_string(finger) + "_" + std::to_string(impression);
}

// The prints checked, extracted once, keyed by "SET/FINGER_IMPRESSION".
const std::map<std::string, std::pair<Pixels, Extraction>>& AllPrints() {
  static const auto* prints = [] {
    auto* all = new std::map<std::string, std::pair<Pixels, Extraction>>;
    for (const char* set : zentrova_test::kDataSets)
      for (int finger = kFirstFinger; finger <= kLastFinger; ++finger)
        for (int impression = 1; impression <= kImpressions; ++impression) {
          auto image = zentrova_test::LoadPrint(set, PrintName(finger, impression));
          if (!image) continue;
          Extraction e = Extract(image->pixels);
          (*all)[std::string(set) + "/" + PrintName(finger, impression)] = {image->pixels, e};
        }
    return all;
  }();
  return *prints;
}

bool AllZero(const uint8_t* bytes, int from, int to) {
  return std::all_of(bytes + from, bytes + to, [](uint8_t b) { return b == 0; });
}

bool OnlyBlackAndWhite(const Pixels& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0 || p == 255; });
}

// The outcome table: what the result, the template and the buffer hold on
// each return path.
void ExpectOutcome(const Pixels& input, const Extraction& e, const std::string& name) {
  SCOPED_TRACE(name);
  const uint8_t* t = e.feature.data();
  if (e.result == ZENTROVA_OK) {
    EXPECT_EQ(e.buffer, input) << "the input is restored";
    EXPECT_EQ(ValidateTemplate(t), 1);
    const int count = ReadInt16(t, kMinutiaCountOffset);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, kMaxMinutiae);
    EXPECT_GE(ReadInt16(t, kSingularCountOffset), 0);
    EXPECT_EQ(ReadInt16(t, kReservedOffset), 0);
    EXPECT_GE(ReadInt16(t, kRidgeSpacingOffset), 0);
    FeatureTemplate value;
    DecodeTemplate(t, value);
    EXPECT_TRUE(AllZero(t, SingularPointOffset(value.singular_count), kReservedOffset));
    EXPECT_TRUE(AllZero(t, MinutiaOffset(count), kTemplateSize));
    for (int i = 0; i < count; ++i) {
      const int x = ReadInt16(t + MinutiaOffset(i), kMinutiaX);
      const int y = ReadInt16(t + MinutiaOffset(i), kMinutiaY);
      EXPECT_TRUE(x >= 8 && x <= kImageWidth - 8 && y >= 8 && y <= kImageHeight - 8)
          << "minutia " << i << " at " << x << "," << y;
    }
    return;
  }
  ASSERT_EQ(e.result, ZENTROVA_REJECTED);
  if (AllZero(t, 0, kTemplateSize) && e.buffer == input) return;  // quality gate
  // No minutia left: header values so far, unscrambled, and the ridge map.
  EXPECT_TRUE(AllZero(t, 0, 2));
  EXPECT_TRUE(AllZero(t, 18, kTemplateSize));
  EXPECT_TRUE(OnlyBlackAndWhite(e.buffer));
}

TEST(ExtractFeatures, PlainImagesAreRejectedUntouched) {
  for (const uint8_t value : {0, 128, 255}) {
    const Pixels input(kImageWidth * kImageHeight, value);
    const Extraction e = Extract(input);
    EXPECT_EQ(e.result, ZENTROVA_REJECTED) << int(value);
    EXPECT_TRUE(AllZero(e.feature.data(), 0, kTemplateSize)) << int(value);
    EXPECT_EQ(e.buffer, input) << int(value);
  }
}

TEST(ExtractFeatures, StraightParallelRidgesLeaveNoMinutia) {
  // Ridges run off the print everywhere, so every ending lies on the border
  // and is dropped: the template keeps the header values measured so far,
  // unscrambled, and the buffer holds the black-and-white ridge map.
  for (const bool across : {false, true}) {
    Pixels input(kImageWidth * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y)
      for (int x = 0; x < kImageWidth; ++x)
        input[y * kImageWidth + x] = ((across ? y : x) % 8) < 4 ? 40 : 210;
    const Extraction e = Extract(input);
    EXPECT_EQ(e.result, ZENTROVA_REJECTED);
    EXPECT_GT(ReadInt16(e.feature.data(), kRidgeDensityOffset), 0)
        << "central ridge density filled";
    EXPECT_TRUE(AllZero(e.feature.data(), kSingularCountOffset, kTemplateSize))
        << "no singular point";
    EXPECT_NE(e.buffer, input);
    ExpectOutcome(input, e, across ? "horizontal ridges" : "vertical ridges");
  }
}

TEST(ExtractFeatures, OutcomeTableHoldsOnRealPrints) {
  ZENTROVA_REQUIRE_DATA();
  for (const auto& [name, print] : AllPrints()) ExpectOutcome(print.first, print.second, name);
}

TEST(ExtractFeatures, NearlyEveryAcceptedPrintGivesTenMinutiae) {
  ZENTROVA_REQUIRE_DATA();
  int accepted = 0;
  int rich = 0;
  for (const auto& [name, print] : AllPrints()) {
    const Extraction& e = print.second;
    if (e.result == ZENTROVA_REJECTED && AllZero(e.feature.data(), 0, kTemplateSize)) continue;
    ++accepted;
    if (e.result == ZENTROVA_OK && ReadInt16(e.feature.data(), kMinutiaCountOffset) >= 10) ++rich;
  }
  const int total = int(AllPrints().size());
  EXPECT_EQ(total, kPrintCount);
  RecordProperty("accepted", accepted);
  RecordProperty("with_ten_minutiae", rich);
  // The quality gate turns away prints that leave much of the frame flat (a
  // finger not filling the sensor); nearly all others give a usable template.
  EXPECT_GE(accepted * 100, total * 80) << accepted << " of " << total << " accepted";
  EXPECT_GE(rich * 100, accepted * 95) << rich << " of " << accepted;
}

TEST(ExtractFeatures, SameImageGivesTheSameBytes) {
  ZENTROVA_REQUIRE_DATA();
  // Each print again after the others have run: no state carries over and no
  // uninitialised memory reaches the template.
  zentrova_test::Digest digest;
  for (const auto& [name, print] : AllPrints()) {
    const Extraction again = Extract(print.first);
    EXPECT_EQ(again.result, print.second.result) << name;
    EXPECT_EQ(again.feature, print.second.feature) << name;
    EXPECT_EQ(again.buffer, print.second.buffer) << name;
    digest.Add(again.feature.data(), again.feature.size());
  }
  // Compared across builds (optimised and sanitised) from the XML report.
  RecordProperty("template_digest", zentrova_test::Hex(digest.h));
}

struct Minutia {
  int x, y, direction;
};

std::vector<Minutia> Minutiae(const Template& t) {
  std::vector<Minutia> list;
  FeatureTemplate value;
  DecodeTemplate(t.data(), value);
  for (int i = 0; i < value.minutia_count; ++i) {
    const TemplateMinutia& m = value.minutiae[i];
    list.push_back({m.x, m.y, m.direction});
  }
  return list;
}

int AngleGap(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return std::min(d, 360 - d);
}

// Minutiae of `a` with a partner in `b` within 12 pixels and 30 degrees after
// the best translation (voted over pairs of similar direction, 8-pixel bins).
int SharedMinutiae(const std::vector<Minutia>& a, const std::vector<Minutia>& b) {
  std::map<std::pair<int, int>, int> votes;
  for (const Minutia& p : a)
    for (const Minutia& q : b)
      if (AngleGap(p.direction, q.direction) <= 20)
        ++votes[{(q.x - p.x + 400) / 8, (q.y - p.y + 400) / 8}];
  int best = 0;
  for (const auto& [bin, count] : votes) {
    const int dx = bin.first * 8 + 4 - 400;
    const int dy = bin.second * 8 + 4 - 400;
    int shared = 0;
    for (const Minutia& p : a)
      for (const Minutia& q : b)
        if (std::abs(p.x + dx - q.x) <= 12 && std::abs(p.y + dy - q.y) <= 12 &&
            AngleGap(p.direction, q.direction) <= 30) {
          ++shared;
          break;
        }
    best = std::max(best, shared);
  }
  return best;
}

TEST(ExtractFeatures, ImpressionsOfOneFingerShareMinutiae) {
  ZENTROVA_REQUIRE_DATA();
  const auto& prints = AllPrints();
  std::vector<int> genuine, impostor;
  for (const char* set : zentrova_test::kDataSets) {
    const auto minutiae = [&](int finger, int impression) {
      return Minutiae(
          prints.at(std::string(set) + "/" + PrintName(finger, impression)).second.feature);
    };
    for (int finger = kFirstFinger; finger <= kLastFinger; ++finger) {
      genuine.push_back(SharedMinutiae(minutiae(finger, 1), minutiae(finger, 2)));
      for (int other = finger + 1; other <= kLastFinger; ++other)
        impostor.push_back(SharedMinutiae(minutiae(finger, 1), minutiae(other, 1)));
    }
  }
  std::sort(genuine.begin(), genuine.end());
  std::sort(impostor.begin(), impostor.end());
  const int genuine_median = genuine[genuine.size() / 2];
  const int impostor_median = impostor[impostor.size() / 2];
  RecordProperty("genuine_median", genuine_median);
  RecordProperty("impostor_median", impostor_median);
  EXPECT_GT(genuine_median, impostor_median + 3);
  EXPECT_GE(genuine_median, 10);
}

}  // namespace
}  // namespace zentrova
