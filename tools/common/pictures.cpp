/*
 * Draws the tools' pictures with Cairo: stage images singly and as a montage, a frame with its
 * minutiae marked, an error-rate plot and score histograms. Each picture is painted on a surface
 * in memory and leaves through SavePng, which hands it to WriteThroughTemporary. Gray pixels
 * become surfaces in GraySurface; stage images first pass through FullSize, which brightens and
 * enlarges them. Marks and text are painted in order, later ones over earlier ones, with colour,
 * line width and dash kept in the Cairo context between calls.
 */
#include "pictures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "output_files.h"
#include "tool_error.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {

namespace {

constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;

using Surface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
using Context = std::unique_ptr<cairo_t, void (*)(cairo_t*)>;

Surface NewSurface(int width, int height) {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                 cairo_surface_destroy);
}
Context NewContext(cairo_surface_t* surface) {
  return Context(cairo_create(surface), cairo_destroy);
}

// A gray image as a Cairo surface.
Surface GraySurface(int width, int height, const uint8_t* pixels) {
  Surface s = NewSurface(width, height);
  // Cairo wants a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may work from stale contents.
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by Cairo's stride, counted in bytes, which may be larger than 4 * width.
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = pixels[size_t(y) * width + x];
      // Equal red, green and blue make gray; RGB24 leaves the top byte of the word unused.
      row[x] = (v << 16) | (v << 8) | v;
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

// A Cairo failure becomes false here, which WriteThroughTemporary turns into a ToolError naming
// path.
void SavePng(const std::string& path, cairo_surface_t* surface) {
  WriteThroughTemporary(path, [&](const std::string& temporary) {
    return cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS;
  });
}

// x and y give the left end of the baseline, not the top of the text.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size,
          bool bold = false) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Measures in the face the context has selected at that moment and leaves the font size changed.
double TextWidth(cairo_t* cr, const std::string& text, double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

// Stretches an image whose values use only a small range (maps, codes) so
// that a person can see it; gray images are left as they are.
std::vector<uint8_t> Visible(const std::vector<uint8_t>& pixels) {
  const auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end());
  // Values 0 to 4 become 0, 63, 127, 191 and 255. A flat image is returned as it is, which also
  // avoids dividing by a zero range.
  if (*hi - *lo >= 128 || *hi == *lo) return pixels;
  std::vector<uint8_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i)
    out[i] = uint8_t((pixels[i] - *lo) * 255 / (*hi - *lo));
  return out;
}

// A stage image at the full frame size: smaller maps (the 16 x 16 block
// fields) are enlarged by repeating each cell.
std::vector<uint8_t> FullSize(const StageImage& stage) {
  const std::vector<uint8_t> v = Visible(stage.pixels);
  if (stage.width == kW && stage.height == kH) return v;
  // Each output pixel looks up its source cell by integer division: with 16 columns, x reads cell
  // x * 16 / kW, which stays below 16 because x is below kW.
  std::vector<uint8_t> out(size_t(kW) * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      out[size_t(y) * kW + x] =
          v[size_t(y * stage.height / kH) * stage.width + size_t(x * stage.width / kW)];
  return out;
}

const double kSetColours[][3] = {{0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17},
                                 {0.58, 0.40, 0.74}, {1.00, 0.50, 0.05}, {0.55, 0.34, 0.29}};
// Colours repeat from the seventh set on.
const double* SetColour(size_t i) {
  return kSetColours[i % 6];
}

}  // namespace

void WriteStagePictures(const std::string& dir, const std::vector<StageImage>& stages) {
  // Has to come first, because SavePng refuses a folder that does not exist.
  PrepareOutputDirectory(dir);
  namespace fs = std::filesystem;
  constexpr int kColumns = 6, kGap = 6, kLabel = 24;
  // Rounds up, so 7 stages take (7 + 5) / 6 = 2 rows; an empty list still gets one row and a valid
  // montage height.
  const int rows = std::max<int>(1, int(stages.size() + kColumns - 1) / kColumns);
  const int width = kColumns * (kW + kGap) + kGap;
  const int height = rows * (kH + kLabel + kGap) + kGap;
  Surface montage = NewSurface(width, height);
  Context cr = NewContext(montage.get());
  cairo_set_source_rgb(cr.get(), 0.93, 0.93, 0.93);
  cairo_paint(cr.get());
  for (size_t i = 0; i < stages.size(); ++i) {
    const std::vector<uint8_t> v = FullSize(stages[i]);
    Surface tile = GraySurface(kW, kH, v.data());
    char name[160];
    // Numbers start at 1 and are padded to two digits, so that up to 99 files sort by name in
    // stage order.
    std::snprintf(name, sizeof name, "%02zu-%s.png", i + 1, stages[i].name.c_str());
    SavePng((fs::path(dir) / name).string(), tile.get());
    // Cells fill row by row: i = 7 lands in column 1 of row 1, both counted from 0. Each cell is a
    // label strip with the picture beneath it.
    const int ox = kGap + int(i % kColumns) * (kW + kGap);
    const int oy = kGap + int(i / kColumns) * (kH + kLabel + kGap);
    cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.1);
    Text(cr.get(), ox + 2, oy + kLabel - 7, std::to_string(i + 1) + "  " + stages[i].name, 15,
         true);
    // The context takes its own reference to the tile as its source, so the tile may go out of
    // scope at the end of the round.
    cairo_set_source_surface(cr.get(), tile.get(), ox, oy + kLabel);
    cairo_paint(cr.get());
  }
  SavePng((fs::path(dir) / "stages.png").string(), montage.get());
}

void WriteGrayPng(const std::string& path, int width, int height, const uint8_t* pixels) {
  // The unnamed surface lives until the end of the whole statement, hence throughout SavePng.
  SavePng(path, GraySurface(width, height, pixels).get());
}

void WriteMinutiaeOverlay(const std::string& path, const std::vector<uint8_t>& frame,
                          const Template& scrambled) {
  constexpr int kScale = 2, kLegend = 28;
  Surface out = NewSurface(kW * kScale, kH * kScale + kLegend);
  Context cr = NewContext(out.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // GraySurface reads kW * kH bytes, so frame must be a full-size frame.
  Surface image = GraySurface(kW, kH, frame.data());
  // The scaling is confined to the image. The marks below are placed in output pixels, which keeps
  // their line widths and sizes independent of kScale.
  cairo_save(cr.get());
  cairo_scale(cr.get(), kScale, kScale);
  cairo_set_source_surface(cr.get(), image.get(), 0, 0);
  // The filter belongs to the current source pattern, so it must be set after the source. Nearest
  // shows every image pixel as a sharp 2 x 2 block instead of blurring it.
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
  cairo_paint(cr.get());
  cairo_restore(cr.get());

  const TemplateFields f = ReadFields(scrambled);
  cairo_set_line_width(cr.get(), 2);
  // Template angles turn counter-clockwise on the screen (y grows downwards).
  auto tick = [&](double x, double y, int degrees, double length) {
    const double a = degrees * M_PI / 180;
    cairo_move_to(cr.get(), x, y);
    cairo_line_to(cr.get(), x + length * std::cos(a), y - length * std::sin(a));
    cairo_stroke(cr.get());
  };
  for (const MinutiaField& m : f.minutiae) {
    // The half aims at the middle of the enlarged pixel: column 10 covers 20 to 22 on the output,
    // so its mark is centred on 21.
    const double x = (m.x + 0.5) * kScale, y = (m.y + 0.5) * kScale;
    if (m.bifurcation) {
      cairo_set_source_rgb(cr.get(), 0.1, 0.3, 1.0);
      cairo_rectangle(cr.get(), x - 5, y - 5, 10, 10);
    } else {
      cairo_set_source_rgb(cr.get(), 0.9, 0.1, 0.1);
      // cairo_arc would draw a line from a current point if there were one; the stroke that ends
      // every mark and tick has emptied the path.
      cairo_arc(cr.get(), x, y, 5, 0, 2 * M_PI);
    }
    cairo_stroke(cr.get());
    tick(x, y, m.direction, 16);
  }
  cairo_set_source_rgb(cr.get(), 0.0, 0.7, 0.0);
  for (const SingularPointField& p : f.singular_points) {
    const double x = (p.x + 0.5) * kScale, y = (p.y + 0.5) * kScale;
    cairo_set_line_width(cr.get(), 3);
    // An upward triangle around the point, its apex 9 pixels above and its base 7 below.
    cairo_move_to(cr.get(), x, y - 9);
    cairo_line_to(cr.get(), x + 9, y + 7);
    cairo_line_to(cr.get(), x - 9, y + 7);
    cairo_close_path(cr.get());
    cairo_stroke(cr.get());
    // A negative direction stands for none, and only the triangle is drawn.
    if (p.direction >= 0) tick(x, y, p.direction, 24);
  }
  const double ly = kH * kScale + 19;
  cairo_set_source_rgb(cr.get(), 0.9, 0.1, 0.1);
  Text(cr.get(), 8, ly, "o ending", 14, true);
  cairo_set_source_rgb(cr.get(), 0.1, 0.3, 1.0);
  Text(cr.get(), 100, ly, "[] bifurcation", 14, true);
  cairo_set_source_rgb(cr.get(), 0.0, 0.6, 0.0);
  Text(cr.get(), 230, ly, "^ singular point", 14, true);
  cairo_set_source_rgb(cr.get(), 0.2, 0.2, 0.2);
  Text(cr.get(), 385, ly, std::to_string(f.minutiae.size()) + " minutiae", 14);
  SavePng(path, out.get());
}

void WriteDetPlot(const std::string& path, const std::vector<ScoreSet>& sets, int decades) {
  constexpr int kWidth = 760, kHeight = 600;
  constexpr double kLeft = 80, kRight = 190, kTop = 40, kBottom = 60;
  const double plot_w = kWidth - kLeft - kRight, plot_h = kHeight - kTop - kBottom;
  // With decades 4 the edge is 0.0001. decades must be positive, as the axis mappings divide by
  // it.
  const double kMinRate = std::pow(10.0, -decades);  // rates of 0 are drawn on this edge
  auto px = [&](double rate) {
    // Maps a rate logarithmically across the plot, which is 490 wide: with decades 4, a rate of
    // 0.01 gives 80 + (-2 + 4) / 4 * 490 = 325, and a rate of 1 the right edge at 570. The max
    // keeps log10 away from zero.
    return kLeft + (std::log10(std::max(rate, kMinRate)) + decades) / decades * plot_w;
  };
  auto py = [&](double rate) {
    // The same mapping turned over, as y grows downwards: with decades 4, 0.01 gives 40 + 500 -
    // 250 = 290, and a rate of 1 lies at the top.
    return kTop + plot_h - (std::log10(std::max(rate, kMinRate)) + decades) / decades * plot_h;
  };
  Surface out = NewSurface(kWidth, kHeight);
  Context c = NewContext(out.get());
  cairo_t* cr = c.get();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Decade grid and labels.
  cairo_set_line_width(cr, 1);
  for (int d = 0; d <= decades; ++d) {
    const double rate = std::pow(10.0, -d);
    // Faint lines at 1 to 9 times the rate, so d = 1 covers 0.1 to 0.9. None are drawn for d = 0,
    // where the multiples would pass 100%.
    for (int k = 1; k < 10 && d > 0; ++k) {
      cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
      cairo_move_to(cr, px(rate * k), kTop);
      cairo_line_to(cr, px(rate * k), kTop + plot_h);
      cairo_move_to(cr, kLeft, py(rate * k));
      cairo_line_to(cr, kLeft + plot_w, py(rate * k));
      cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_move_to(cr, px(rate), kTop);
    cairo_line_to(cr, px(rate), kTop + plot_h);
    cairo_move_to(cr, kLeft, py(rate));
    cairo_line_to(cr, kLeft + plot_w, py(rate));
    cairo_stroke(cr);
    char label[16];
    std::snprintf(label, sizeof label, "%g%%", 100 * rate);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    // Half the text width centres the label under its line; the next call subtracts the full
    // width, so labels on the left end 8 pixels before the plot.
    Text(cr, px(rate) - TextWidth(cr, label, 12) / 2, kTop + plot_h + 18, label, 12);
    Text(cr, kLeft - 8 - TextWidth(cr, label, 12), py(rate) + 4, label, 12);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, kLeft, kTop, plot_w, plot_h);
  cairo_stroke(cr);
  Text(cr, kLeft + plot_w / 2 - 110, kHeight - 18, "false match rate (impostors accepted)", 14);
  cairo_save(cr);
  // The origin is moved before the turn, so the text starts at this point and reads upwards.
  cairo_translate(cr, 22, kTop + plot_h / 2 + 120);
  cairo_rotate(cr, -M_PI / 2);
  Text(cr, 0, 0, "false non-match rate (genuine rejected)", 14);
  cairo_restore(cr);
  Text(cr, kLeft, 26, "DET over the scores; dots: template decisions at levels 0..4", 16, true);

  for (size_t s = 0; s < sets.size(); ++s) {
    const ScoreSet& set = sets[s];
    // Both rates divide by these sizes. A skipped set still uses up its colour and its row in the
    // legend, because both go by s.
    if (set.genuine.empty() || set.impostor.empty()) continue;
    const double* colour = SetColour(s);
    std::vector<int> thresholds(set.genuine);
    thresholds.insert(thresholds.end(), set.impostor.begin(), set.impostor.end());
    // One above the highest score accepts nobody, which closes the curve at a false match rate of
    // 0 and a false non-match rate of 1.
    thresholds.push_back(
        thresholds.empty() ? 0 : *std::max_element(thresholds.begin(), thresholds.end()) + 1);
    // Ascending order makes the curve run from accepting everybody to accepting nobody, and
    // std::unique needs equal scores side by side.
    std::sort(thresholds.begin(), thresholds.end());
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
    cairo_set_line_width(cr, 2);
    // Integer scores reach only these operating points; between two of them
    // the curve steps through the worse corner.
    bool first = true;
    double last_fmr = 0, last_fnmr = 0;
    for (int t : thresholds) {
      // A score equal to the threshold is accepted. With impostors 10, 20 and genuine 20, 30,
      // threshold 20 gives rates 0.5 and 0, and threshold 30 gives 0 and 0.5.
      const double fmr = double(std::count_if(set.impostor.begin(), set.impostor.end(),
                                              [t](int v) { return v >= t; })) /
                         double(set.impostor.size());
      const double fnmr = double(std::count_if(set.genuine.begin(), set.genuine.end(),
                                               [t](int v) { return v < t; })) /
                          double(set.genuine.size());
      if (first) {
        cairo_move_to(cr, px(fmr), py(fnmr));
      } else {
        // Goes up at the old false match rate first and only then left: from (0.5, 0) to (0, 0.5)
        // by way of (0.5, 0.5).
        cairo_line_to(cr, px(last_fmr), py(fnmr));
        cairo_line_to(cr, px(fmr), py(fnmr));
      }
      first = false;
      last_fmr = fmr;
      last_fnmr = fnmr;
    }
    (void)last_fnmr;
    cairo_stroke(cr);
    for (int level = 0; level < 5 && set.has_levels; ++level) {
      const double fmr = double(set.impostor_accepted[size_t(level)]) / double(set.impostor.size());
      // The counts are of accepted genuine pairs, so the share wrongly rejected is what remains to
      // 1.
      const double fnmr =
          1.0 - double(set.genuine_accepted[size_t(level)]) / double(set.genuine.size());
      cairo_arc(cr, px(fmr), py(fnmr), 6, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      Text(cr, px(fmr) - 3.5, py(fnmr) + 4, std::to_string(level), 10, true);
      // Back from the white of the digit, for the next dot and for the set's name below.
      cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
    }
    Text(cr, kLeft + plot_w + 14, kTop + 20 + 22 * double(s), set.name, 13, true);
  }
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  // Below the legend rows, which are 22 pixels apart, so the note moves down as sets are added.
  const double note_y = kTop + 30 + 22 * double(sets.size());
  Text(cr, kLeft + plot_w + 14, note_y, "rates of 0 lie", 12);
  char edge[32];
  std::snprintf(edge, sizeof edge, "on the %g%% edge", 100 * kMinRate);
  Text(cr, kLeft + plot_w + 14, note_y + 16, edge, 12);
  SavePng(path, out.get());
}

void WriteScoreHistograms(const std::string& path, const std::vector<ScoreSet>& sets) {
  constexpr int kPanelW = 640, kPanelH = 220, kLeft = 60, kTop = 36, kBottom = 40;
  // At least one panel, so that an empty list still gives an image of valid height.
  const int panels = std::max<int>(1, int(sets.size()));
  const int height = panels * (kPanelH + kTop + kBottom);
  Surface out = NewSurface(kPanelW + kLeft + 40, height);
  Context c = NewContext(out.get());
  cairo_t* cr = c.get();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Scores run into the thousands for near-identical prints; the picture
  // shows the range where the thresholds lie, the last bin holding the rest.
  constexpr int kBin = 10, kLastBin = 60;
  const int bins = kLastBin + 1;
  for (size_t p = 0; p < sets.size(); ++p) {
    const ScoreSet& set = sets[p];
    const double oy = double(p) * (kPanelH + kTop + kBottom) + kTop;
    std::vector<double> genuine(size_t(bins), 0), impostor(size_t(bins), 0);
    // Score 57 falls in bin 5 and 1234 in bin 60, which collects everything from 600 up; negative
    // scores would land in bin 0.
    auto bin_of = [&](int v) { return size_t(std::clamp(v / kBin, 0, kLastBin)); };
    // Each score adds its share of the set, so the bars of a group sum to 1 and groups of
    // different sizes can be compared. An empty group adds nothing and never divides by its size.
    for (int v : set.genuine) genuine[bin_of(v)] += 1.0 / double(set.genuine.size());
    for (int v : set.impostor) impostor[bin_of(v)] += 1.0 / double(set.impostor.size());
    // The scale leaves out the bin at 0 (failed extractions, incompatible
    // classes), which would flatten everything else; taller bars are clipped
    // and labelled with their share.
    double peak = 0.05;
    // Starts at bin 1 to pass over the zero bin. The starting value of 0.05 keeps the later
    // division away from zero and sparse bins from filling the panel.
    for (int b = 1; b < bins; ++b) peak = std::max({peak, genuine[size_t(b)], impostor[size_t(b)]});
    const double bar_w = double(kPanelW) / bins;
    auto bars = [&](const std::vector<double>& h, double r, double g, double b, double label_y) {
      // Partly transparent, so that impostor bars show through the genuine ones painted over them.
      cairo_set_source_rgba(cr, r, g, b, 0.55);
      for (int k = 0; k < bins; ++k) {
        // With peak 0.2, a share of 0.05 is a quarter of the panel, 55 pixels, and a share of 0.6
        // is cut to the full 220.
        const double bh = std::min(h[size_t(k)] / peak, 1.0) * kPanelH;
        cairo_rectangle(cr, kLeft + k * bar_w, oy + kPanelH - bh, bar_w, bh);
      }
      cairo_fill(cr);
      cairo_set_source_rgb(cr, r * 0.7, g * 0.7, b * 0.7);
      // Only bin 0 can pass this test, as peak is at least as high as every other bin.
      for (int k = 0; k < bins; ++k)
        if (h[size_t(k)] > peak)
          Text(cr, kLeft + k * bar_w + 2, oy + label_y,
               std::to_string(int(std::lround(100 * h[size_t(k)]))) + "%", 11, true);
    };
    // The two label heights, 28 and 44, keep the percentages of both groups apart when they stand
    // over the same bin.
    bars(impostor, 0.85, 0.15, 0.15, 28);
    bars(genuine, 0.15, 0.55, 0.15, 44);
    cairo_set_line_width(cr, 1);
    const std::array<int, 5> thresholds = LevelThresholds();
    for (size_t level = 0; level < thresholds.size(); ++level) {
      // The same scale as the bars but without rounding to bins: a threshold of 45 is drawn
      // halfway through bin 4.
      const double x = kLeft + double(thresholds[level]) / kBin * bar_w;
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      const double dash[] = {4, 3};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_move_to(cr, x, oy);
      cairo_line_to(cr, x, oy + kPanelH);
      cairo_stroke(cr);
      // The dash pattern stays in the context, so without this reset the panel frame below would
      // be dashed too.
      cairo_set_dash(cr, nullptr, 0, 0);
      // Each level's label sits 12 pixels lower than the last, so that thresholds close together
      // stay readable.
      Text(cr, x + 2, oy + 12 + 12 * double(level), std::string("L") + std::to_string(level), 11);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, kLeft, oy, kPanelW, kPanelH);
    cairo_stroke(cr);
    for (int v = 0; v <= kLastBin * kBin; v += 50) {
      const double x = kLeft + double(v) / kBin * bar_w;
      // The last mark, 600+, stands at the left edge of the bin that gathers all higher scores.
      Text(cr, x - 8, oy + kPanelH + 16, std::to_string(v) + (v == kLastBin * kBin ? "+" : ""), 11);
    }
    Text(cr, kLeft, oy - 10,
         set.name + ": level-2 scores, genuine (green, " + std::to_string(set.genuine.size()) +
             ") and impostor (red, " + std::to_string(set.impostor.size()) + ")",
         13, true);
    Text(cr, kLeft + kPanelW / 2 - 20, oy + kPanelH + 32, "score", 12);
  }
  SavePng(path, out.get());
}

}  // namespace zentrova_tools
