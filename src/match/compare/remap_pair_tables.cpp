#include "match/compare/remap_pair_tables.h"

namespace zentrova {
namespace {

// The remapped index of minutia m, -1 when removed or out of range.
int Remapped(const MinutiaRemap& remap, int m) {
  return m >= 0 && m < kMaxMinutiae ? remap[m] : -1;
}

// Copies the kept entries of from, renumbered, to to (which may be from),
// noting each entry's new index in entries when given.
void Compact(const PairTable& from, const MinutiaRemap& remap, PairTable& to, EntryRemap* entries) {
  int kept = 0;
  const int count = from.count;
  for (int k = 0; k < count; ++k) {
    MinutiaPair pair = from.entries[k];
    const int first = Remapped(remap, pair.first);
    const int second = Remapped(remap, pair.second);
    const bool keep = first >= 0 && second >= 0;
    if (entries != nullptr) (*entries)[k] = static_cast<int16_t>(keep ? kept : -1);
    // Written whether kept or not (a dropped entry's place is taken by the
    // next kept one, or lies past the count): pre-alignment drops entries
    // as good as at random, a branch on it a coin toss. kept <= k, so in
    // place this overwrites only entries already read.
    pair.first = static_cast<int16_t>(first);
    pair.second = static_cast<int16_t>(second);
    to.entries[kept] = pair;
    kept += keep;
  }
  to.count = kept;
}

}  // namespace

void CompactPairTable(PairTable& table, const MinutiaRemap& remap, EntryRemap* entries) {
  Compact(table, remap, table, entries);
}

void CompactPairTable(const PairTable& from, const MinutiaRemap& remap, PairTable& to) {
  Compact(from, remap, to, nullptr);
}

void RemapDirections(std::array<int32_t, kMaxMinutiae>& second_directions,
                     const MinutiaRemap& remap) {
  // New indices never exceed old ones, so one ascending pass moves them safely.
  for (int m = 0; m < kMaxMinutiae; ++m)
    if (remap[m] >= 0) second_directions[remap[m]] = second_directions[m];
}

}  // namespace zentrova
