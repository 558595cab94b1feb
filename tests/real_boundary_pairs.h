// The real pairs of the data folder at the edge of a level's threshold,
// shared by the tests that pin every entry point deciding at it.
#pragma once

namespace zentrova_test {

struct BoundaryPair {
  int level;
  int score;  // the threshold, or one below it
  const char* first_set;
  const char* first;
  const char* second_set;
  const char* second;
};

inline constexpr int kThresholds[] = {30, 45, 60, 80, 100};

// Every ordered pair of the three sets (each impression against every
// other) that scores exactly a threshold at its level (levels 3 and 4 have
// none; 103_6 of DB3 against 105_3 of DB1 is an impostor pair), and one pair
// a point below at each level that has one (level 2 has none).
inline constexpr BoundaryPair kBoundaryPairs[] = {
    {0, 30, "FVC2002_DB3_B", "106_7", "FVC2002_DB3_B", "106_8"},
    {1, 45, "FVC2002_DB3_B", "103_6", "FVC2002_DB1_B", "105_3"},
    {2, 60, "FVC2002_DB3_B", "110_2", "FVC2002_DB3_B", "110_4"},
    {2, 60, "FVC2002_DB3_B", "110_3", "FVC2002_DB3_B", "110_8"},
    {0, 29, "FVC2002_DB1_B", "106_1", "FVC2002_DB1_B", "110_6"},
    {1, 44, "FVC2002_DB3_B", "105_3", "FVC2002_DB3_B", "105_7"},
    {3, 79, "FVC2002_DB1_B", "101_3", "FVC2002_DB1_B", "101_6"},
    {4, 99, "FVC2002_DB3_B", "105_4", "FVC2002_DB3_B", "105_6"},
};

}  // namespace zentrova_test
