#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "template/feature_template.h"
#include "zentrova/zentrova.h"

namespace zentrova {
namespace {

struct Entry {
  int key, category;
};

// Scrambled templates, one after another, with the given header values.
std::vector<uint8_t> Gallery(const std::vector<Entry>& entries) {
  std::vector<uint8_t> bytes(entries.size() * kTemplateSize, 0);
  for (size_t j = 0; j < entries.size(); ++j) {
    uint8_t* t = bytes.data() + j * kTemplateSize;
    WriteInt16(t, kRidgeDensityOffset, entries[j].key);
    WriteInt16(t, kSingularCountOffset, entries[j].category);
    t[100] = uint8_t(j);  // minutia bytes are never looked at
    Encoder(t, kTemplateSize);
  }
  return bytes;
}

std::vector<int32_t> Order(const Entry& probe, const std::vector<Entry>& entries) {
  const std::vector<uint8_t> p = Gallery({probe});
  const std::vector<uint8_t> g = Gallery(entries);
  std::vector<int32_t> order(entries.size(), -1);
  EXPECT_EQ(GetSortedIndex(p.data(), g.data(), int32_t(entries.size()), order.data()), 1);
  return order;
}

TEST(GetSortedIndex, InterleavesCategoriesByTheProbesTurnTable) {
  struct Case {
    int probe_category;
    std::vector<int> categories;  // all keys equal
    std::vector<int32_t> expected;
  } cases[] = {
      {1, {0, 1, 1, 2, 1, 1}, {1, 2, 4, 3, 0, 5}},
      // Lists 0: {2,3,5,6}, 1: {1,4}, 2: {0}; exhausted lists spend turns.
      {0, {2, 1, 0, 0, 1, 0, 0}, {2, 3, 5, 1, 0, 6, 4}},
      {1, {2, 1, 0, 0, 1, 0, 0}, {1, 4, 0, 2, 3, 5, 6}},
      {2, {2, 1, 0, 0, 1, 0, 0}, {0, 1, 2, 4, 3, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    for (int category : c.categories) entries.push_back({50, category});
    EXPECT_EQ(Order({50, c.probe_category}, entries), c.expected) << c.probe_category;
  }
}

TEST(GetSortedIndex, CategoryListsBySelectionSortOfTheKeyDistance) {
  struct Case {
    std::vector<int> keys;  // all in the probe's category, probe key 100
    std::vector<int32_t> expected;
  } cases[] = {
      {{90, 130, 101}, {2, 0, 1}},
      // The exchange at the first position moves index 0 behind index 1 of
      // equal distance: the sort is not stable.
      {{105, 95, 99}, {2, 1, 0}},
      {{100, 100, 100}, {0, 1, 2}},
      {{0, 255, 200, 1}, {3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    for (int key : c.keys) entries.push_back({key, 0});
    EXPECT_EQ(Order({100, 0}, entries), c.expected);
  }
}

// The order within a category against a plain selection sort on many small
// random lists with frequent equal distances, where the exchange rule decides.
TEST(GetSortedIndex, MatchesAPlainSelectionSort) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 300; ++trial) {
    const int probe_key = int(random() % 256);
    std::vector<Entry> entries(1 + random() % 40);
    std::vector<std::pair<int, int32_t>> expected;  // distance, index
    for (size_t j = 0; j < entries.size(); ++j) {
      entries[j] = {std::clamp(probe_key + int(random() % 9) - 4, 0, 255), 2};
      expected.push_back({std::abs(entries[j].key - probe_key), int32_t(j)});
    }
    for (size_t i = 0; i + 1 < expected.size(); ++i) {
      size_t smallest = i;
      for (size_t j = i + 1; j < expected.size(); ++j)
        if (expected[j].first < expected[smallest].first) smallest = j;
      std::swap(expected[i], expected[smallest]);
    }
    std::vector<int32_t> expected_order;
    for (const auto& e : expected) expected_order.push_back(e.second);
    ASSERT_EQ(Order({probe_key, 2}, entries), expected_order) << trial;
  }
}

TEST(GetSortedIndex, RejectsBadHeadersAndNullPointersTouchingNothing) {
  const std::vector<uint8_t> good = Gallery({{10, 0}});
  struct Case {
    Entry probe;
    std::vector<Entry> gallery;
  } cases[] = {
      {{10, 0}, {{10, 0}, {10, 1}, {10, 3}}},
      {{10, 0}, {{256, 1}, {10, 0}}},
      {{10, 0}, {{-1, 1}}},
      {{10, 0}, {{10, -1}}},
      {{256, 0}, {{10, 0}}},
      {{10, 3}, {{10, 0}}},
      {{10, -1}, {}},  // a bad probe is refused even for an empty gallery
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> probe = Gallery({c.probe});
    const std::vector<uint8_t> gallery = Gallery(c.gallery);
    const std::vector<uint8_t> gallery_before = gallery;
    std::vector<int32_t> order(c.gallery.size() + 1, -7);
    EXPECT_EQ(GetSortedIndex(probe.data(), gallery.data(), int32_t(c.gallery.size()), order.data()),
              -301);
    EXPECT_EQ(order, std::vector<int32_t>(order.size(), -7));
    EXPECT_EQ(gallery, gallery_before);
  }
  int32_t order = -7;
  EXPECT_EQ(GetSortedIndex(nullptr, good.data(), 1, &order), -301);
  EXPECT_EQ(GetSortedIndex(good.data(), nullptr, 1, &order), -301);
  EXPECT_EQ(GetSortedIndex(good.data(), good.data(), 1, nullptr), -301);
  EXPECT_EQ(order, -7);
}

TEST(GetSortedIndex, EmptyOrNegativeCountWritesNothing) {
  const std::vector<uint8_t> t = Gallery({{10, 2}});
  for (int32_t count : {0, -1, -2147483647 - 1}) {
    int32_t order = -7;
    EXPECT_EQ(GetSortedIndex(t.data(), t.data(), count, &order), 1) << count;
    EXPECT_EQ(order, -7);
  }
}

// Beyond 32767 entries every index still appears exactly once, each category
// in non-decreasing distance, and the buffers come back byte for byte.
TEST(GetSortedIndex, LargeGalleryIsAPermutation) {
  constexpr int kCount = 40000;
  std::mt19937 random(5);
  std::vector<Entry> entries(kCount);
  for (Entry& e : entries) e = {int(random() % 256), int(random() % 3)};
  const Entry probe_entry = {77, 1};
  const std::vector<uint8_t> probe = Gallery({probe_entry});
  const std::vector<uint8_t> gallery = Gallery(entries);
  const std::vector<uint8_t> probe_before = probe, gallery_before = gallery;
  std::vector<int32_t> order(kCount, -1);
  ASSERT_EQ(GetSortedIndex(probe.data(), gallery.data(), kCount, order.data()), 1);
  EXPECT_EQ(probe, probe_before);
  EXPECT_EQ(gallery, gallery_before);

  std::vector<int> last_distance(3, -1);
  std::vector<bool> seen(kCount, false);
  for (int32_t index : order) {
    ASSERT_TRUE(index >= 0 && index < kCount);
    ASSERT_FALSE(seen[index]) << index;
    seen[index] = true;
    const Entry& e = entries[index];
    const int distance = std::abs(e.key - probe_entry.key);
    EXPECT_GE(distance, last_distance[e.category]);
    last_distance[e.category] = distance;
  }
}

}  // namespace
}  // namespace zentrova
