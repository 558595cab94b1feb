// The record score's calibration measured again on the original prints of
// the three sets: whole-finger records of all 240 images, every impression
// against every other (840 genuine pairs; 27,840 impostor pairs, across
// sets too). The thresholds of zentrova/record.h must give their false match
// rates within a tolerance, and the record path its accuracy targets there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <cmath>
#include <sstream>

#include "image_decoding.h"
#include "interop/record_reader.h"
#include "match/records/calibrate_score.h"
#include "match/records/compare_prepared.h"
#include "parallel_work.h"
#include "test_support.h"
#include "zentrova/record.h"

namespace zentrova_test {
namespace {

struct Print {
  int finger;  // set * 100 + finger number
  std::vector<uint8_t> record;
};

std::vector<Print> OriginalRecords() {
  std::vector<Print> prints;
  for (int set = 0; set < 3; ++set)
    for (int finger = 101; finger <= 110; ++finger)
      for (int impression = 1; impression <= 8; ++impression)
        prints.push_back({set * 1000 + finger, {}});
  zentrova_tools::ParallelFor(prints.size(), [&](size_t i) {
    const int set = prints[i].finger / 1000, finger = prints[i].finger % 1000;
    const int impression = int(i % 8) + 1;
    const auto path = DataDir() / kDataSets[set] /
                      (std::to_string(finger) + "_" + std::to_string(impression) + ".tif");
    const auto image = zentrova_tools::DecodeImageFile(path.string());
    std::vector<uint8_t> record(ZENTROVA_RECORD_MAX_SIZE);
    int32_t length = 0;
    if (ExtractRecord(image.pixels.data(), image.width, image.height, 500, record.data(),
                      int32_t(record.size()), &length) == ZENTROVA_OK) {
      record.resize(size_t(length));
      prints[i].record = std::move(record);
    }
  });
  return prints;
}

TEST(RecordCalibration, ThresholdsGiveTheirFalseMatchRatesOnTheOriginals) {
  ZENTROVA_REQUIRE_DATA();
  const std::vector<Print> prints = OriginalRecords();
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t a = 0; a < prints.size(); ++a)
    for (size_t b = a + 1; b < prints.size(); ++b) pairs.push_back({a, b});
  std::vector<int32_t> scores(pairs.size(), -1);
  zentrova_tools::ParallelFor(pairs.size(), [&](size_t k) {
    const auto& a = prints[pairs[k].first].record;
    const auto& b = prints[pairs[k].second].record;
    if (a.empty() || b.empty()) return;
    int32_t score = 0;
    if (CompareRecords(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &score) ==
        ZENTROVA_OK)
      scores[k] = score;
  });
  std::vector<int32_t> genuine, impostor;
  for (size_t k = 0; k < pairs.size(); ++k)
    (prints[pairs[k].first].finger == prints[pairs[k].second].finger ? genuine : impostor)
        .push_back(scores[k]);
  ASSERT_EQ(genuine.size(), 840u);
  ASSERT_EQ(impostor.size(), 27840u);

  struct Point {
    int threshold;
    double fmr;  // the calibrated rate
    double low;  // the measured rate's tolerated range
    double high;
    double fnmr;  // the most genuine pairs it may reject
  };
  // Below 1e-3 only tens of impostor pairs are left: the range widens.
  const Point points[] = {{ZENTROVA_RECORD_SCORE_FMR_1E2, 1e-2, 0.6e-2, 1.6e-2, 0.05},
                          {ZENTROVA_RECORD_SCORE_FMR_1E3, 1e-3, 0.4e-3, 2.2e-3, 0.07},
                          {ZENTROVA_RECORD_SCORE_FMR_1E4, 1e-4, 0.0, 4e-4, 0.10}};
  for (const Point& p : points) {
    const auto accepted = std::count_if(impostor.begin(), impostor.end(),
                                        [&](int32_t s) { return s >= p.threshold; });
    const auto rejected =
        std::count_if(genuine.begin(), genuine.end(), [&](int32_t s) { return s < p.threshold; });
    const double fmr = double(accepted) / double(impostor.size());
    const double fnmr = double(rejected) / double(genuine.size());
    RecordProperty("fmr_at_" + std::to_string(p.threshold), std::to_string(fmr));
    RecordProperty("fnmr_at_" + std::to_string(p.threshold), std::to_string(fnmr));
    EXPECT_GE(fmr, p.low) << "threshold " << p.threshold << " calibrated for FMR " << p.fmr;
    EXPECT_LE(fmr, p.high) << "threshold " << p.threshold << " calibrated for FMR " << p.fmr;
    EXPECT_LE(fnmr, p.fnmr) << "threshold " << p.threshold;
  }
  // Genuine pairs spread over the scale rather than piling up at 0.
  std::sort(genuine.begin(), genuine.end());
  EXPECT_GT(genuine[genuine.size() / 2], 3 * ZENTROVA_RECORD_SCORE_FMR_1E3);
  EXPECT_LT(std::count(genuine.begin(), genuine.end(), 0), 10);
}

// The calibration fitted again from the raw scores of the impostor pairs, as
// calibrate_score.cpp was: the knots at FMR 10^(-k/10), k = 0, 2, .. 30, and
// the tail's slope, the least-squares line through the knots of k = 20 .. 38.
// Each knot must land within one unit of its k on the library's scale; a
// failure prints the table to put in calibrate_score.cpp.
TEST(RecordCalibration, TableFitsTheImpostorScoresOfTheOriginals) {
  ZENTROVA_REQUIRE_DATA();
  const std::vector<Print> prints = OriginalRecords();
  std::vector<zentrova::records::PreparedRecord> prepared(prints.size());
  std::vector<char> ok(prints.size(), 0);
  for (size_t i = 0; i < prints.size(); ++i) {
    zentrova::records::RecordMinutiae minutiae;
    if (prints[i].record.empty() ||
        zentrova::records::ReadRecord(prints[i].record.data(), int(prints[i].record.size()),
                                      minutiae) != ZENTROVA_OK)
      continue;
    zentrova::records::PrepareRecord(minutiae, prepared[i]);
    ok[i] = 1;
  }
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t a = 0; a < prints.size(); ++a)
    for (size_t b = a + 1; b < prints.size(); ++b)
      if (prints[a].finger != prints[b].finger) pairs.push_back({a, b});
  std::vector<int> raw(pairs.size(), -1);
  zentrova_tools::ParallelFor(pairs.size(), [&](size_t k) {
    const auto [a, b] = pairs[k];
    if (ok[a] && ok[b]) raw[k] = zentrova::records::ComparePrepared(prepared[a], prepared[b]).raw;
  });
  std::sort(raw.begin(), raw.end(), std::greater<int>());
  const double n = double(raw.size());
  auto knot = [&](int k) {
    const size_t at = size_t(std::pow(10.0, -k / 10.0) * n);
    return raw[std::min(at, raw.size() - 1)];
  };
  std::vector<int> knots;
  for (int k = 0; k <= 30; k += 2)
    knots.push_back(std::max(knot(k), knots.empty() ? 0 : knots.back() + 1));
  double mk = 0, mt = 0, sxy = 0, sxx = 0;
  std::vector<int> ks;
  for (int k = 20; k < 40; k += 2) ks.push_back(k);
  for (int k : ks) mk += k, mt += knot(k);
  mk /= double(ks.size());
  mt /= double(ks.size());
  for (int k : ks) sxy += (k - mk) * (knot(k) - mt), sxx += (k - mk) * (k - mk);
  std::ostringstream table;
  table << "constexpr std::array<int, " << knots.size() << "> kKnots = {";
  for (size_t i = 0; i < knots.size(); ++i) table << (i ? ", " : "") << knots[i];
  table << "};\nconstexpr int kTailStep = " << std::lround(sxy / sxx) << ";";
  for (size_t i = 0; i < knots.size(); ++i) {
    const int k = int(i) * 2;
    EXPECT_NEAR(zentrova::records::CalibrateScore(knots[i]), k, 1)
        << "knot of FMR 10^(-" << k << "/10); the table fitted now:\n"
        << table.str();
  }
}

}  // namespace
}  // namespace zentrova_test
