// Working memory of an extraction: it is reserved in one piece before the
// run, so a run either completes or reports exhausted memory with the
// caller's buffers as documented (template all zero, image as it came).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "device/get_finger.h"
#include "device/virtual_scanner.h"
#include "extract/extract_features.h"
#include "image/row_image.h"
#include "image/working_memory.h"
#include "image/workspace.h"
#include "template/feature_template.h"
#include "test_support.h"
#include "zentrova/zentrova.h"

namespace {

using zentrova::kTemplateSize;

constexpr size_t kImageSize = size_t(zentrova::kImageWidth) * zentrova::kImageHeight;

std::vector<uint8_t> Sample(const std::string& name) {
  auto image = zentrova_io::ReadPgm(std::string(ZENTROVA_SOURCE_DIR) + "/samples/" + name);
  return image ? image->pixels : std::vector<uint8_t>();
}

// The bundled prints, and images that end early: blank (rejected by the
// quality gate) and a flat gray that gets through to the minutiae.
std::vector<std::vector<uint8_t>> Inputs() {
  std::vector<std::vector<uint8_t>> inputs;
  for (const char* name : {"finger1_1.pgm", "finger2_2.pgm", "finger3_3.pgm"})
    inputs.push_back(Sample(name));
  inputs.emplace_back(kImageSize, 255);
  std::vector<uint8_t> noise(kImageSize);
  for (size_t i = 0; i < kImageSize; ++i) noise[i] = uint8_t((i * 2654435761u) >> 24);
  inputs.push_back(noise);
  return inputs;
}

struct Outcome {
  int result;
  std::vector<uint8_t> image, feature;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "result " << o.result << ", template bytes 0..7:";
  for (int i = 0; i < 8; ++i) *out << " " << int(o.feature[i]);
}

Outcome ExtractIn(zentrova::Workspace& workspace, const std::vector<uint8_t>& input) {
  Outcome o{0, input, std::vector<uint8_t>(kTemplateSize, 0xCD)};
  workspace.Reset();
  o.result = zentrova::ExtractFeaturesIn(workspace, o.image.data(), o.feature.data());
  return o;
}

Outcome Extract(const std::vector<uint8_t>& input) {
  Outcome o{0, input, std::vector<uint8_t>(kTemplateSize, 0xCD)};
  o.result = zentrova::ExtractFeatures(o.image.data(), o.feature.data());
  return o;
}

void ExpectNoMemory(const Outcome& o, const std::vector<uint8_t>& input) {
  EXPECT_EQ(o.result, ZENTROVA_NO_MEMORY);
  EXPECT_EQ(o.feature, std::vector<uint8_t>(kTemplateSize, 0));
  EXPECT_TRUE(o.image == input) << "image buffer changed";
}

// The gate counts the allocations of a call and refuses the n-th.
thread_local int granted_before_refusal = -1;
thread_local int asked = 0;
bool CountingGate(std::size_t) {
  const int n = asked++;
  return granted_before_refusal < 0 || n < granted_before_refusal;
}

struct Gate {
  explicit Gate(int refuse_after) {
    granted_before_refusal = refuse_after;
    asked = 0;
    zentrova::SetAllocationGate(CountingGate);
  }
  ~Gate() { zentrova::SetAllocationGate(nullptr); }
};

TEST(ExtractionMemory, ReservationCoversEveryStage) {
  auto workspace = zentrova::Workspace::Reserve(zentrova::kExtractionWorkspaceBytes);
  ASSERT_TRUE(workspace);
  size_t peak = 0;
  for (const auto& input : Inputs()) {
    ASSERT_EQ(input.size(), kImageSize);
    const Outcome in_workspace = ExtractIn(*workspace, input);
    EXPECT_FALSE(workspace->exhausted());
    EXPECT_EQ(in_workspace, Extract(input));
    peak = std::max(peak, workspace->peak());
  }
  // The reservation should not be much more than the run needs either.
  EXPECT_GT(peak, zentrova::kExtractionWorkspaceBytes / 4 * 3) << "peak " << peak;
}

// A workspace too small for some stage, whichever: the run reports exhausted
// memory instead of a template made from a half-processed image.
TEST(ExtractionMemory, WorkspaceShortOfAnyStageReportsNoMemory) {
  const std::vector<uint8_t> input = Sample("finger1_1.pgm");
  ASSERT_EQ(input.size(), kImageSize);
  auto full = zentrova::Workspace::Reserve(zentrova::kExtractionWorkspaceBytes);
  ASSERT_TRUE(full);
  const Outcome expected = ExtractIn(*full, input);
  ASSERT_EQ(expected.result, ZENTROVA_OK);
  const size_t peak = full->peak();

  // Every capacity short of the peak by a multiple of 4 KB, and by one byte.
  std::vector<size_t> capacities = {0, peak - 1};
  for (size_t c = 4096; c < peak; c += 4096) capacities.push_back(c);
  for (size_t capacity : capacities) {
    SCOPED_TRACE(capacity);
    auto workspace = zentrova::Workspace::Reserve(capacity);
    ASSERT_TRUE(workspace);
    ExpectNoMemory(ExtractIn(*workspace, input), input);
    EXPECT_TRUE(workspace->exhausted());
  }
  auto exact = zentrova::Workspace::Reserve(peak);
  ASSERT_TRUE(exact);
  EXPECT_EQ(ExtractIn(*exact, input), expected);
}

// Every allocation of an extraction refused in turn, through the exported
// entry: the whole run takes one.
TEST(ExtractionMemory, EveryRefusedAllocationReportsNoMemory) {
  for (const auto& input : Inputs()) {
    const Outcome expected = Extract(input);
    int allocations = 0;
    {
      Gate count_only(-1);
      Outcome o{0, input, std::vector<uint8_t>(kTemplateSize, 0xCD)};
      EXPECT_EQ(::ExtractFeatures(o.image.data(), zentrova::kImageWidth, zentrova::kImageHeight,
                                  o.feature.data()),
                expected.result);
      allocations = asked;
    }
    EXPECT_EQ(allocations, 1);
    for (int n = 0; n <= allocations; ++n) {
      SCOPED_TRACE(n);
      Outcome o{0, input, std::vector<uint8_t>(kTemplateSize, 0xCD)};
      {
        Gate gate(n);
        o.result = ::ExtractFeatures(o.image.data(), zentrova::kImageWidth, zentrova::kImageHeight,
                                     o.feature.data());
      }
      if (n < allocations) {
        ExpectNoMemory(o, input);
      } else {
        EXPECT_EQ(o, expected);
      }
    }
  }
}

// The capture path: the raw frame, then the extraction's reservation.
TEST(ExtractionMemory, CaptureWithEveryRefusedAllocationReportsNoMemory) {
  const std::vector<uint8_t> frame = Sample("finger2_2.pgm");
  ASSERT_EQ(frame.size(), kImageSize);
  const Outcome expected = Extract(frame);
  ASSERT_EQ(expected.result, ZENTROVA_OK);
  for (int n = 0; n <= 2; ++n) {
    SCOPED_TRACE(n);
    zentrova::VirtualScanner scanner(frame.data());
    std::vector<uint8_t> image(kImageSize, 0xAB), feature(kTemplateSize, 0xCD);
    int result = 0;
    {
      Gate gate(n);
      result = zentrova::GetFinger(scanner, 0, image.data(), feature.data());
      EXPECT_EQ(asked, std::min(n + 1, 2));
    }
    EXPECT_FALSE(scanner.is_open());
    if (n == 0) {
      // Refused before the capture: nothing touched.
      EXPECT_EQ(result, ZENTROVA_NO_MEMORY);
      EXPECT_EQ(image, std::vector<uint8_t>(kImageSize, 0xAB));
      EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0xCD));
    } else if (n == 1) {
      // Refused after it: the image holds the capture, the template is zero.
      EXPECT_EQ(result, ZENTROVA_NO_MEMORY);
      EXPECT_EQ(image, frame);
      EXPECT_EQ(feature, std::vector<uint8_t>(kTemplateSize, 0));
    } else {
      EXPECT_EQ(result, ZENTROVA_OK);
      EXPECT_EQ(feature, expected.feature);
    }
  }
}

}  // namespace
