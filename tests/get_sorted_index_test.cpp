#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "image/working_memory.h"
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

// The whole order written plainly from its rule: each category's list in
// gallery order, sorted by a selection sort that exchanges the entry at i with
// the first strictly smallest distance behind it, then the five-turn cycle.
std::vector<int32_t> PlainOrder(const Entry& probe, const std::vector<Entry>& entries) {
  static constexpr int kTurns[3][5] = {{0, 0, 0, 1, 2}, {1, 1, 1, 2, 0}, {2, 2, 2, 1, 0}};
  std::vector<std::pair<int, int32_t>> lists[3];  // distance, index
  for (size_t j = 0; j < entries.size(); ++j)
    lists[entries[j].category].push_back({std::abs(entries[j].key - probe.key), int32_t(j)});
  for (auto& list : lists)
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      size_t smallest = i;
      for (size_t j = i + 1; j < list.size(); ++j)
        if (list[j].first < list[smallest].first) smallest = j;
      std::swap(list[i], list[smallest]);
    }
  std::vector<int32_t> order;
  size_t next[3] = {};
  for (int turn = 0; order.size() < entries.size(); turn = (turn + 1) % 5) {
    const int c = kTurns[probe.category][turn];
    if (next[c] < lists[c].size()) order.push_back(lists[c][next[c]++].second);
  }
  return order;
}

// Random galleries with many equal distances (keys on both sides of the
// probe's, few distinct values), every probe category, probe keys at both
// ends of the range and between; the same gallery with one entry made
// invalid is refused and nothing written.
TEST(GetSortedIndex, MatchesThePlainOrderOnRandomGalleries) {
  struct Case {
    int count;
    int probe_key;
    int spread;      // keys within probe_key +- spread, clamped to 0..255
    int categories;  // entries drawn from categories 0 .. categories-1
  } cases[] = {
      {0, 100, 3, 3},    {1, 0, 3, 3},     {2, 255, 2, 3},    {3, 128, 1, 3},
      {17, 0, 4, 3},     {17, 255, 255, 2}, {1000, 100, 6, 3}, {1000, 0, 255, 3},
      {1000, 255, 20, 1}, {5000, 37, 9, 3},  {5000, 255, 255, 3}, {5000, 0, 2, 2},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    std::vector<Entry> entries(c.count);
    for (Entry& e : entries)
      e = {std::clamp(c.probe_key + int(random() % (2 * c.spread + 1)) - c.spread, 0, 255),
           int(random() % c.categories)};
    // One invalid template past the end: never read, and the data never null.
    std::vector<Entry> stored = entries;
    stored.push_back({300, 3});
    const std::vector<uint8_t> gallery = Gallery(stored);
    for (int probe_category = 0; probe_category < 3; ++probe_category) {
      const Entry probe_entry = {c.probe_key, probe_category};
      const std::vector<uint8_t> probe = Gallery({probe_entry});
      std::vector<int32_t> order(entries.size() + 1, -1);  // the last never written
      std::vector<int32_t> expected = PlainOrder(probe_entry, entries);
      expected.push_back(-1);
      ASSERT_EQ(GetSortedIndex(probe.data(), gallery.data(), c.count, order.data()), 1);
      ASSERT_EQ(order, expected)
          << c.count << " entries, probe " << c.probe_key << " category " << probe_category;
    }
    if (c.count == 0) continue;
    std::vector<Entry> spoilt = stored;
    spoilt[random() % c.count].category = 3;
    const std::vector<uint8_t> bad = Gallery(spoilt);
    const std::vector<uint8_t> probe = Gallery({{c.probe_key, 0}});
    std::vector<int32_t> order(entries.size(), -7);
    EXPECT_EQ(GetSortedIndex(probe.data(), bad.data(), c.count, order.data()), -301) << c.count;
    EXPECT_EQ(order, std::vector<int32_t>(order.size(), -7));
  }
}

// Whichever of its allocations fails, the call reports -201 and writes
// nothing; with all granted it answers.
TEST(GetSortedIndex, ReportsExhaustedMemoryTouchingNothing) {
  static int asked, refuse;
  const auto gate = [](std::size_t) { return ++asked != refuse; };
  const std::vector<uint8_t> probe = Gallery({{50, 1}});
  const std::vector<uint8_t> gallery = Gallery({{50, 1}, {40, 0}, {52, 1}});
  const std::vector<int32_t> expected = Order({50, 1}, {{50, 1}, {40, 0}, {52, 1}});
  for (refuse = 1;; ++refuse) {
    asked = 0;
    std::vector<int32_t> order(3, -7);
    SetAllocationGate(gate);
    const int32_t result = GetSortedIndex(probe.data(), gallery.data(), 3, order.data());
    SetAllocationGate(nullptr);
    if (asked < refuse) {  // nothing refused: all allocations granted
      EXPECT_EQ(result, 1);
      EXPECT_EQ(order, expected);
      EXPECT_GT(refuse, 1);
      break;
    }
    EXPECT_EQ(result, -201) << "allocation " << refuse;
    EXPECT_EQ(order, std::vector<int32_t>(3, -7));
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
