#include "match/compare/crop_to_common_box.h"

#include <algorithm>

#include "match/compare/keep_near_centroids.h"
#include "match/compare/remap_pair_tables.h"

namespace zentrova {
namespace {

struct Box {
  int minX = 10000, maxX = 0, minY = 10000, maxY = 0;

  bool Holds(const MatchMinutia& m) const {
    return m.x >= minX && m.x <= maxX && m.y >= minY && m.y <= maxY;
  }
};

Box BoundingBox(const MatchTemplate& t) {
  Box box;
  for (int i = 0; i < t.minutiaCount; ++i) {
    const MatchMinutia& m = t.minutiae[i];
    box.minX = std::min<int>(box.minX, m.x);
    box.maxX = std::max<int>(box.maxX, m.x);
    box.minY = std::min<int>(box.minY, m.y);
    box.maxY = std::max<int>(box.maxY, m.y);
  }
  return box;
}

// Keeps the minutiae of t inside the box, order kept, and records their new
// indices. Returns the number kept.
int CropMinutiae(MatchTemplate& t, const Box& box, MinutiaRemap& remap) {
  remap.fill(-1);
  int kept = 0;
  for (int i = 0; i < t.minutiaCount; ++i) {
    if (!box.Holds(t.minutiae[i])) continue;
    remap[i] = kept;
    t.minutiae[kept++] = t.minutiae[i];
  }
  t.minutiaCount = kept;
  return kept;
}

// Renumbers the candidates' entries of one table (s or t, chosen by entry)
// and removes the candidates whose entry was dropped from the kept list.
void RenumberCandidates(std::array<PairCandidate, kMaxCandidates>& candidates, int candidateCount,
                        std::array<int32_t, kMaxKept>& kept, int& keptCount,
                        const EntryRemap& entries, int16_t PairCandidate::*entry) {
  // Which entries the crop drops follows no pattern: both loops choose
  // without branching on it.
  for (int c = 0; c < candidateCount; ++c) {
    int16_t& e = candidates[c].*entry;
    const bool listed = e >= 0 && e < kPairTableCapacity;
    e = entries[listed ? e : 0];
    e = listed ? e : int16_t{-1};
  }
  int count = 0;
  for (int k = 0; k < keptCount; ++k) {
    kept[count] = kept[k];
    count += candidates[kept[k]].*entry >= 0;
  }
  keptCount = count;
}

// Crops one template and brings its table and the candidates' entries of it
// up to date; returns false when the template keeps no minutia.
bool CropSide(MatchTemplate& t, PairTable& table, const Box& box,
              std::array<PairCandidate, kMaxCandidates>& candidates, int candidateCount,
              std::array<int32_t, kMaxKept>& kept, int& keptCount, int16_t PairCandidate::*entry) {
  MinutiaRemap remap;
  if (CropMinutiae(t, box, remap) == 0) return false;
  EntryRemap entries;
  entries.fill(-1);
  CompactPairTable(table, remap, &entries);
  RenumberCandidates(candidates, candidateCount, kept, keptCount, entries, entry);
  return true;
}

}  // namespace

void CropToCommonBox(std::array<PairCandidate, kMaxCandidates>& candidates,
                     std::array<int32_t, kMaxKept>& kept, int candidateCount, int& keptCount,
                     MatchTemplate& first, MatchTemplate& second, PairTable& firstTable,
                     PairTable& secondTable, int margin) {
  const Box a = BoundingBox(first);
  const Box b = BoundingBox(second);
  if (!(b.minX < a.maxX && a.minX < b.maxX && b.minY < a.maxY && a.minY < b.maxY)) return;
  const Box crop{std::max(a.minX, b.minX) - margin, std::min(a.maxX, b.maxX) + margin,
                 std::max(a.minY, b.minY) - margin, std::min(a.maxY, b.maxY) + margin};
  if (!CropSide(first, firstTable, crop, candidates, candidateCount, kept, keptCount,
                &PairCandidate::s))
    return;
  CropSide(second, secondTable, crop, candidates, candidateCount, kept, keptCount,
           &PairCandidate::t);
}

}  // namespace zentrova
