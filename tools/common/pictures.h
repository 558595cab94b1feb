// Pictures for people, drawn with Cairo and written as PNG (whole or not at
// all, see output_files.h): the stages of an extraction, the minutiae of a
// template over its image, and the accuracy plots of an evaluation.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "extraction.h"
#include "template_files.h"

namespace zentrova_tools {

// stages.png: every stage image in a grid, each tile labelled with its number
// and stage name; and NN-<stage>.png for each stage alone. Maps with a small
// range of values are stretched to be visible; block maps are enlarged.
void WriteStagePictures(const std::string& dir, const std::vector<StageImage>& stages);

// The frame at twice its size with the template drawn on it: ridge endings
// red, bifurcations blue, each with a tick along its direction; singular
// points green. A legend names the colours.
void WriteMinutiaeOverlay(const std::string& path, const std::vector<uint8_t>& frame,
                          const Template& scrambled);

// A gray image (width x height bytes, row after row) as it is.
void WriteGrayPng(const std::string& path, int width, int height, const uint8_t* pixels);

// The scores of one image set's comparisons (at one level) and the
// decisions at each level.
struct ScoreSet {
  std::string name;
  std::vector<int> genuine;   // scores of genuine comparisons
  std::vector<int> impostor;  // scores of impostor comparisons
  std::array<int, 5> genuine_accepted{};
  std::array<int, 5> impostor_accepted{};
  bool has_levels = true;  // false for scores without levels (records): no level dots
};

// DET curve: false non-match rate against false match rate on logarithmic
// axes over the scores, one line per set, the decisions of the five security
// levels marked on each; rates from 10^-decades to 1.
void WriteDetPlot(const std::string& path, const std::vector<ScoreSet>& sets, int decades = 3);

// Genuine and impostor score histograms, one panel per set, with the level
// thresholds drawn across.
void WriteScoreHistograms(const std::string& path, const std::vector<ScoreSet>& sets);

}  // namespace zentrova_tools
