// The second template's pair table, kept between comparisons on one thread.
// A one-probe-against-many search that passes the probe second builds the
// probe's table once.
#pragma once

#include <array>
#include <cstdint>

#include "match/match_state.h"

namespace zentrova {

struct PairTableCache {
  bool stale = true;  // set until a build produced a non-empty table
  // Key: everything the table and the directions are built from.
  int keyCount = 0;
  std::array<int16_t, kMaxMinutiae> keyX{};
  std::array<int16_t, kMaxMinutiae> keyY{};
  std::array<int16_t, kMaxMinutiae> keyDirection{};
  PairTable table;
  // The table sorted by firstAngle, and whether sorting dropped nothing (no
  // angle holds more than the sort keeps). Then sorting any part of the
  // table taken in order gives the same part of the sorted table.
  PairTable sorted;
  bool sortKeepsAll = false;
  std::array<int32_t, kMaxMinutiae> secondDirections{};  // binary
  int longestPairBound = 0;
  int64_t rebuilds = 0;  // number of builds so far; lets tests see reuse
};

// The calling thread's cache (threads never share one).
PairTableCache& ThreadPairTableCache();

// Rebuilds the cached table when the cache is stale or second differs from
// the key in its minutia count or any minutia's x, y or direction (degrees).
// Returns false when the table built is empty; the cache then stays stale.
bool RefreshPairTableCache(PairTableCache& cache, const MatchTemplate& second);

}  // namespace zentrova
