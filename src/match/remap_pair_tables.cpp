#include "match/remap_pair_tables.h"

namespace zentrova {
namespace {

// The remapped index of minutia m, -1 when removed or out of range.
int Remapped(const MinutiaRemap& remap, int m) {
  return m >= 0 && m < kMaxMinutiae ? remap[m] : -1;
}

}  // namespace

void CompactPairTable(PairTable& table, const MinutiaRemap& remap, EntryRemap* entries) {
  int kept = 0;
  for (int k = 0; k < table.count; ++k) {
    MinutiaPair pair = table.entries[k];
    const int first = Remapped(remap, pair.first);
    const int second = Remapped(remap, pair.second);
    const bool keep = first >= 0 && second >= 0;
    if (entries != nullptr) (*entries)[k] = static_cast<int16_t>(keep ? kept : -1);
    if (!keep) continue;
    pair.first = static_cast<int16_t>(first);
    pair.second = static_cast<int16_t>(second);
    table.entries[kept++] = pair;
  }
  table.count = kept;
}

void RemapPairTables(std::array<int32_t, kMaxMinutiae>& secondDirections, PairTable& secondTable,
                     const MinutiaRemap& remap) {
  CompactPairTable(secondTable, remap, nullptr);
  // New indices never exceed old ones, so one ascending pass moves them safely.
  for (int m = 0; m < kMaxMinutiae; ++m)
    if (remap[m] >= 0) secondDirections[remap[m]] = secondDirections[m];
}

}  // namespace zentrova
