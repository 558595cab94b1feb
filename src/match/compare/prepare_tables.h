// The tables phase: the working templates decoded and pre-aligned become the
// pair tables the window search reads, with the templates' roles settled.
#pragma once

#include "match/compare/comparison_records.h"
#include "match/compare/remap_pair_tables.h"
#include "match/pairs/pair_table_cache.h"

namespace zentrova {

// Builds the first template's table and readies both for the search, from
// the second template's table in caches.second (refreshed by the caller),
// and computes the reference point. The first template's directions become
// binary. remap, when not null, tells how pre-alignment thinned the second
// template.
void PrepareTables(MatchMode mode, MatchCaches& caches, const MinutiaRemap* remap,
                   WorkingTemplates& templates, PairTables& tables);

}  // namespace zentrova
