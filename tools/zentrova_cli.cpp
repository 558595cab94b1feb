// zentrova-cli: the command-line program over the library.
//
//   zentrova-cli demo [SAMPLES [OUT]]       extract, compare and order the bundled samples
//   zentrova-cli extract IMAGE.pgm TEMPLATE [--stages DIR]
//   zentrova-cli capture FRAME.pgm TEMPLATE [--image OUT.pgm]
//                                           capture through a virtual scanner
//   zentrova-cli match TEMPLATE TEMPLATE [--level N]
//   zentrova-cli enrol A.pgm B.pgm C.pgm TEMPLATE  merge three impressions of a finger
//   zentrova-cli show TEMPLATE              print a template's fields
//   zentrova-cli evaluate DATA              genuine and impostor acceptance on image sets
//
// Images are 280 x 320 8-bit binary PGM files; templates are the library's
// 480-byte scrambled records. Pictures are written as PNG.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/get_finger.h"
#include "device/virtual_scanner.h"
#include "pgm_io.h"
#include "png_io.h"
#include "zentrova/debug.h"
#include "zentrova/zentrova.h"

namespace fs = std::filesystem;

namespace {

using Template = std::vector<uint8_t>;

// ReadImage and CmdEvaluate turn away images of another size, so the code after them can index a
// pixel as y * kW + x without checking again.
constexpr int kW = ZENTROVA_IMAGE_WIDTH;
constexpr int kH = ZENTROVA_IMAGE_HEIGHT;

// Returns 2, so a command can end with "return Usage()" and a wrong call stays distinct from a
// failed one, which exits with 1.
int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  zentrova-cli demo [SAMPLES [OUT]]\n"
               "  zentrova-cli extract IMAGE.pgm TEMPLATE [--stages DIR]\n"
               "  zentrova-cli capture FRAME.pgm TEMPLATE [--image OUT.pgm]\n"
               "  zentrova-cli match TEMPLATE TEMPLATE [--level N]\n"
               "  zentrova-cli enrol A.pgm B.pgm C.pgm TEMPLATE\n"
               "  zentrova-cli show TEMPLATE\n"
               "  zentrova-cli evaluate DATA\n");
  return 2;
}

const char* ResultText(int code) {
  switch (code) {
    case ZENTROVA_OK:
      return "ok";
    case ZENTROVA_REJECTED:
      return "rejected";
    case ZENTROVA_INVALID:
      return "invalid input";
    case ZENTROVA_DEVICE_ERROR:
      return "device error";
    case ZENTROVA_NO_MATCH:
      return "no match";
    case ZENTROVA_NO_MEMORY:
      return "out of memory";
    case ZENTROVA_BAD_GALLERY:
      return "template key or category out of range";
    default:
      return "unknown result";
  }
}

// Joins two bytes, low byte first, and takes the result as signed: 0x2C 0x01 gives 300 and 0xFF
// 0xFF gives -1. The template must already be in the clear, and offset + 1 must lie inside it.
int16_t Field(const Template& t, int offset) {
  return int16_t(uint16_t(t[size_t(offset)] | (t[size_t(offset) + 1] << 8)));
}

// The template in the clear (the library hands out scrambled templates).
Template Clear(const Template& scrambled) {
  // Encoder rewrites its buffer in place, so it works on a copy; the caller's scrambled template
  // can still be matched or saved.
  Template t = scrambled;
  Encoder(t.data(), int32_t(t.size()));
  return t;
}

std::optional<zentrova_io::GrayImage> ReadImage(const std::string& path) {
  auto image = zentrova_io::ReadPgm(path);
  if (!image) {
    std::fprintf(stderr, "zentrova-cli: %s is not a readable 8-bit binary PGM image\n",
                 path.c_str());
  } else if (image->width != kW || image->height != kH) {
    std::fprintf(stderr, "zentrova-cli: %s is %d x %d; the library works on %d x %d images\n",
                 path.c_str(), image->width, image->height, kW, kH);
    return std::nullopt;
  }
  // An unreadable file also arrives here, with image empty, so callers need only one test for both
  // kinds of failure.
  return image;
}

std::optional<Template> ReadTemplate(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Template t(ZENTROVA_TEMPLATE_SIZE);
  // A missing file or one with too few bytes leaves the stream in a failed state, so a partly
  // filled template is never returned.
  if (!in.read(reinterpret_cast<char*>(t.data()), std::streamsize(t.size()))) {
    std::fprintf(stderr, "zentrova-cli: %s is not a %d-byte template\n", path.c_str(),
                 ZENTROVA_TEMPLATE_SIZE);
    return std::nullopt;
  }
  return t;
}

// ---- Stage pictures ---------------------------------------------------------

struct Stage {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// The observer that Extract hands to ExtractFeaturesObserved. user must be the std::vector<Stage>
// that Extract passes along with it, because the cast cannot check this. Name and pixels are
// copied, so a stage does not depend on the library's buffers after the call.
void ZENTROVA_CALL CollectStage(const char* name, int32_t width, int32_t height,
                                const uint8_t* pixels, void* user) {
  auto* stages = static_cast<std::vector<Stage>*>(user);
  stages->push_back(
      {name, width, height, std::vector<uint8_t>(pixels, pixels + size_t(width) * height)});
}

// Stretches an image whose values use only a small range (maps, codes) so
// that a person can see it; gray images are left as they are.
std::vector<uint8_t> Visible(const std::vector<uint8_t>& pixels) {
  // Both iterators are dereferenced below, so the image must have at least one pixel.
  const auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end());
  // A spread of 128 or more counts as a gray image and stays as it is. A flat image is returned
  // too, which keeps the division below from dividing by zero.
  if (*hi - *lo >= 128 || *hi == *lo) return pixels;
  std::vector<uint8_t> out(pixels.size());
  // The smallest value becomes 0 and the largest 255: with values from 10 to 14, a 12 becomes 2 *
  // 255 / 4 = 127.
  for (size_t i = 0; i < pixels.size(); ++i)
    out[i] = uint8_t((pixels[i] - *lo) * 255 / (*hi - *lo));
  return out;
}

// A stage image at the full image size: smaller maps (the 16 x 16 block
// fields) are enlarged by repeating each cell.
std::vector<uint8_t> FullSize(const Stage& stage, const std::vector<uint8_t>& pixels) {
  // pixels is passed apart from stage because it may be the stretched copy; it must still have the
  // stage's own width and height.
  if (stage.width == kW && stage.height == kH) return pixels;
  std::vector<uint8_t> out(size_t(kW) * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Integer division picks the cell that covers the pixel. For a map 20 cells wide, x = 13
      // gives cell 0, x = 14 gives cell 1 and x = 279 gives cell 19, so the index never reaches
      // the map's width.
      const int sx = x * stage.width / kW, sy = y * stage.height / kH;
      out[size_t(y) * kW + x] = pixels[size_t(sy) * stage.width + sx];
    }
  return out;
}

// Writes each stage as a picture of its own and also copies it into one montage, six to a row, in
// the order in which the stages were collected.
void WriteStages(const fs::path& dir, const std::vector<Stage>& stages) {
  fs::create_directories(dir);
  const int columns = 6;
  // Rounds up, so a partly filled last row gets its space: 13 stages give 18 / 6 = 3 rows.
  const int rows = int(stages.size() + columns - 1) / columns;
  const int gap = 4;
  // Each tile carries its gap on the right and below. Without stages one empty row remains, so the
  // montage never has a height of zero.
  const int mw = columns * (kW + gap), mh = std::max(rows, 1) * (kH + gap);
  std::vector<uint8_t> montage(size_t(mw) * mh, 96);
  for (size_t i = 0; i < stages.size(); ++i) {
    // Visible keeps the stage's dimensions, which FullSize needs to find the cells. The result is
    // kW x kH whatever the stage's size, as the row copies below require.
    const std::vector<uint8_t> v = FullSize(stages[i], Visible(stages[i].pixels));
    char name[128];
    // The two-digit number, counted from 1, makes the files sort in stage order. A long stage name
    // is cut to fit the buffer.
    std::snprintf(name, sizeof name, "%02zu-%s.png", i + 1, stages[i].name.c_str());
    zentrova_io::WritePng((dir / name).string(), kW, kH, 1, v.data());
    // Top left corner of the tile: stage index 7 goes to column 1, row 1, which is (284, 324) with
    // 280 x 320 images.
    const int ox = int(i % columns) * (kW + gap), oy = int(i / columns) * (kH + gap);
    for (int y = 0; y < kH; ++y)
      std::copy_n(&v[size_t(y) * kW], kW, &montage[size_t(oy + y) * mw + ox]);
  }
  zentrova_io::WritePng((dir / "stages.png").string(), mw, mh, 1, montage.data());
}

// The input with the template drawn on it: endings red, bifurcations blue,
// each with a tick along its direction; singular points green.
void WriteOverlay(const fs::path& path, const std::vector<uint8_t>& gray, const Template& clear) {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
  // Equal values in the three channels keep the picture gray, so only the marks have colour. gray
  // must not hold more than kW x kH pixels.
  for (size_t i = 0; i < gray.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = gray[i];
  // Clips each pixel to the picture. Coordinates come straight from the template and marks reach
  // beyond their centre, so without this test a minutia near the rim would write outside rgb.
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  };
  // Direction ticks use a small table of unit steps per 15 degrees (x right, y down,
  // angles counter-clockwise on the screen as the template stores them).
  static const int kStepX[24] = {8,  8,  7,  6,  4,  2,  0, -2, -4, -6, -7, -8,
                                 -8, -8, -7, -6, -4, -2, 0, 2,  4,  6,  7,  8};
  // Negative steps go up the picture, because rows are counted downward: entry 6 (90 degrees) is
  // (0, -8).
  static const int kStepY[24] = {0, -2, -4, -6, -7, -8, -8, -8, -7, -6, -4, -2,
                                 0, 2,  4,  6,  7,  8,  8,  8,  7,  6,  4,  2};
  // The records start at byte 24 and take 8 bytes each, so 57 of them end exactly at byte 480, the
  // template's size. The clamp keeps a damaged count from reading past the end.
  const int count = std::clamp<int>(Field(clear, 22), 0, 57);
  for (int i = 0; i < count; ++i) {
    // Within a record, x is at byte 0, y at 2 and the direction at 6; the top two bits of byte 5
    // give the kind.
    const int base = 24 + 8 * i;
    const int x = Field(clear, base), y = Field(clear, base + 2);
    const int direction = Field(clear, base + 6);
    const bool bifurcation = (clear[size_t(base) + 5] >> 6) == 1;
    const uint8_t r = bifurcation ? 0 : 230, b = bifurcation ? 230 : 0;
    // Draws the outline of a 5 x 5 square and leaves its inside open, so the print stays visible
    // under the mark.
    for (int d = -2; d <= 2; ++d) {
      put(x + d, y - 2, r, 0, b), put(x + d, y + 2, r, 0, b);
      put(x - 2, y + d, r, 0, b), put(x + 2, y + d, r, 0, b);
    }
    // Brings the direction into 0..359, also from a negative value, and rounds it to the nearest
    // multiple of 15: 7 gives entry 0, 8 gives entry 1. The last remainder handles the wrap at the
    // top: 355 gives 362 / 15 = 24, which becomes entry 0.
    const int k = ((direction % 360 + 360) % 360 + 7) / 15 % 24;
    // Walks from the centre to the table's end point in eighths. For entry 2, (7, -4), step 4
    // lands on (3, -2).
    for (int s = 1; s <= 8; ++s) put(x + kStepX[k] * s / 8, y + kStepY[k] * s / 8, r, 0, b);
  }
  // At most two points of 6 bytes each are read from byte 6 on, so the second ends at byte 17,
  // ahead of the spacing at byte 20.
  const int points = std::clamp<int>(Field(clear, 4), 0, 2);
  for (int i = 0; i < points; ++i) {
    const int x = Field(clear, 6 + 6 * i), y = Field(clear, 8 + 6 * i);
    // An 11 x 11 outline, larger than the minutia squares and drawn after them, so it stays on top
    // where they overlap.
    for (int d = -5; d <= 5; ++d) {
      put(x + d, y - 5, 0, 200, 0), put(x + d, y + 5, 0, 200, 0);
      put(x - 5, y + d, 0, 200, 0), put(x + 5, y + d, 0, 200, 0);
    }
  }
  zentrova_io::WritePng(path.string(), kW, kH, 3, rgb.data());
}

// ---- Extraction and comparison -----------------------------------------------

struct Extracted {
  // CmdEvaluate leaves entries at this default when their image cannot be used, and later compares
  // them with ZENTROVA_OK like the others.
  int result = 0;
  // Full size and zeroed from the start, because the extraction writes through a bare pointer.
  // Braces around the size would make a list of elements instead of a length.
  Template feature = Template(ZENTROVA_TEMPLATE_SIZE);
};

// pixels is a copy: whatever the extraction does to its buffer, the caller's image stays as it was
// read, and WriteOverlay can draw on it afterwards.
Extracted Extract(std::vector<uint8_t> pixels, std::vector<Stage>* stages = nullptr) {
  Extracted e;
  e.result = stages ? ExtractFeaturesObserved(pixels.data(), kW, kH, e.feature.data(), CollectStage,
                                              stages)
                    : ExtractFeatures(pixels.data(), kW, kH, e.feature.data());
  return e;
}

// Expects a scrambled template and clears it itself; one that is already clear would be put
// through Encoder a second time.
std::string Describe(const Template& scrambled) {
  const Template t = Clear(scrambled);
  char text[160];
  std::snprintf(text, sizeof text,
                "%2d minutiae, class %d, ridge density %3d, spacing %3d, %d singular", Field(t, 22),
                Field(t, 0), Field(t, 2), Field(t, 20), Field(t, 4));
  return text;
}

// Ends a command that made a template from source: reports a failed step
// (exit status 1) or writes the template to path and describes it.
int SaveTemplate(const char* step, const char* source, int result, const Template& feature,
                 const char* path) {
  // Tested before the file is opened, so a failed step leaves an older template at path untouched.
  if (result != ZENTROVA_OK) {
    std::fprintf(stderr, "zentrova-cli: %s: %s %s (%d)\n", source, step, ResultText(result),
                 result);
    return 1;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(feature.data()), ZENTROVA_TEMPLATE_SIZE);
  // Covers a failed open as well, since writing to a stream that did not open also leaves it
  // failed.
  if (!out) {
    std::fprintf(stderr, "zentrova-cli: cannot write %s\n", path);
    return 1;
  }
  std::printf("%s: %s\n", source, Describe(feature).c_str());
  return 0;
}

int CmdExtract(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::optional<std::string> stages_dir;
  // Stopping one short of the end guarantees that the option has a value after it. A final
  // --stages without a folder is ignored, and of several the last one wins.
  for (int i = 4; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--stages") == 0) stages_dir = argv[i + 1];
  auto image = ReadImage(argv[2]);
  if (!image) return 1;
  std::vector<Stage> stages;
  const Extracted e = Extract(image->pixels, stages_dir ? &stages : nullptr);
  // The pictures are written before the result is looked at, so a failed extraction still leaves
  // its collected stages for inspection.
  if (stages_dir) {
    WriteStages(*stages_dir, stages);
    WriteOverlay(fs::path(*stages_dir) / "minutiae.png", image->pixels, Clear(e.feature));
  }
  return SaveTemplate("extraction", argv[2], e.result, e.feature, argv[3]);
}

// The capture path of the library with a virtual scanner that delivers the
// frame; --image writes what the capture leaves in the image buffer.
int CmdCapture(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::optional<std::string> image_path;
  for (int i = 4; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--image") == 0) image_path = argv[i + 1];
  auto frame = ReadImage(argv[2]);
  if (!frame) return 1;
  // The scanner gets a bare pointer into frame, which stays alive and unchanged until the function
  // returns and so covers the GetFinger call.
  zentrova::VirtualScanner scanner(frame->pixels.data());
  std::vector<uint8_t> image(size_t(kW) * kH, 0);
  Template feature(ZENTROVA_TEMPLATE_SIZE);
  const int result = zentrova::GetFinger(scanner, 0, image.data(), feature.data());
  // A rejected capture still writes its image, so one can see what was refused; only a device
  // error skips it. If the image cannot be written, the command ends before the template is saved.
  if (image_path && result != ZENTROVA_DEVICE_ERROR &&
      !zentrova_io::WritePgm(*image_path, kW, kH, image.data())) {
    std::fprintf(stderr, "zentrova-cli: cannot write %s\n", image_path->c_str());
    return 1;
  }
  return SaveTemplate("capture", argv[2], result, feature, argv[3]);
}

int CmdMatch(int argc, char** argv) {
  if (argc < 4) return Usage();
  // The same level that CmdDemo uses for its table, so scores from both commands can be compared.
  int level = 2;
  for (int i = 4; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--level") == 0) level = std::atoi(argv[i + 1]);
  auto a = ReadTemplate(argv[2]);
  auto b = ReadTemplate(argv[3]);
  // Both files are read before this test, so if both are bad, both are reported in one run.
  if (!a || !b) return 1;
  // Set beforehand so that the line below prints a defined number even if the comparison leaves
  // the score alone.
  int32_t score = 0;
  const int result = MatchFingerScore(a->data(), b->data(), level, &score);
  std::printf("level %d: %s (result %d, score %d)\n", level,
              result == ZENTROVA_OK ? "match" : ResultText(result), result, score);
  // No match and an error both exit with 1; only the printed result tells them apart.
  return result == ZENTROVA_OK ? 0 : 1;
}

// Three impressions of one finger, extracted and merged into one template.
int CmdEnrol(int argc, char** argv) {
  if (argc < 6) return Usage();
  std::vector<Template> impressions;
  // Arguments 2 to 4 are the impressions and 5 is the output. Any failure returns at once, so
  // after the loop the vector holds exactly the three templates that the merge indexes.
  for (int i = 2; i < 5; ++i) {
    auto image = ReadImage(argv[i]);
    if (!image) return 1;
    const Extracted e = Extract(image->pixels);
    if (e.result != ZENTROVA_OK) {
      std::fprintf(stderr, "zentrova-cli: %s: extraction %s (%d)\n", argv[i], ResultText(e.result),
                   e.result);
      return 1;
    }
    std::printf("%s: %s\n", argv[i], Describe(e.feature).c_str());
    impressions.push_back(e.feature);
  }
  Template merged(ZENTROVA_TEMPLATE_SIZE);
  const int result = CollectFeature(impressions[0].data(), impressions[1].data(),
                                    impressions[2].data(), merged.data());
  // A refused merge returns before the output file is opened, so an existing template there
  // survives.
  if (result != ZENTROVA_OK) {
    std::fprintf(stderr,
                 "zentrova-cli: merge refused (%d): the impressions do not match each other "
                 "well enough; take them again\n",
                 result);
    return 1;
  }
  std::ofstream out(argv[5], std::ios::binary);
  out.write(reinterpret_cast<const char*>(merged.data()), ZENTROVA_TEMPLATE_SIZE);
  if (!out) {
    std::fprintf(stderr, "zentrova-cli: cannot write %s\n", argv[5]);
    return 1;
  }
  std::printf("merged: %s\n", Describe(merged).c_str());
  return 0;
}

int CmdShow(int argc, char** argv) {
  if (argc < 3) return Usage();
  auto scrambled = ReadTemplate(argv[2]);
  if (!scrambled) return 1;
  const Template t = Clear(*scrambled);
  std::printf("pattern class %d, central ridge density %d, ridge spacing %d\n", Field(t, 0),
              Field(t, 2), Field(t, 20));
  // Points and minutiae are clamped to the same limits as in WriteOverlay, so a file with damaged
  // counts prints odd values but is not read past its end.
  const int points = std::clamp<int>(Field(t, 4), 0, 2);
  for (int i = 0; i < points; ++i)
    std::printf("singular point %d: (%d, %d) direction %d\n", i, Field(t, 6 + 6 * i),
                Field(t, 8 + 6 * i), Field(t, 10 + 6 * i));
  const int count = std::clamp<int>(Field(t, 22), 0, 57);
  std::printf("%d minutiae (x, y, direction, kind, deviation, anisotropy):\n", count);
  for (int i = 0; i < count; ++i) {
    // Byte 5 of a record packs two values: 0x4A has 1 in its top two bits, a bifurcation, and 10
    // in the lower six, the anisotropy.
    const int base = 24 + 8 * i;
    std::printf("  %3d %3d %3d %-11s %3d %2d\n", Field(t, base), Field(t, base + 2),
                Field(t, base + 6), (t[size_t(base) + 5] >> 6) ? "bifurcation" : "ending",
                t[size_t(base) + 4], t[size_t(base) + 5] & 63);
  }
  return 0;
}

// ---- Demo -------------------------------------------------------------------

int CmdDemo(int argc, char** argv) {
  const fs::path samples = argc > 2 ? argv[2] : "samples";
  const fs::path out = argc > 3 ? argv[3] : "out/demo";
  std::vector<fs::path> files;
  // Listing a folder that does not exist would throw; with this test it just leaves files empty
  // and ends in the message below.
  if (fs::is_directory(samples))
    for (const auto& entry : fs::directory_iterator(samples))
      if (entry.path().extension() == ".pgm") files.push_back(entry.path());
  // A directory is listed in no fixed order. Sorting makes the table repeatable, and also the
  // choice of the probe, which is the first usable sample.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "zentrova-cli: no .pgm images in %s\n", samples.string().c_str());
    return 1;
  }
  std::printf("Extracting %zu sample prints from %s (stage pictures in %s)\n", files.size(),
              samples.string().c_str(), out.string().c_str());
  std::vector<std::string> names;
  std::vector<Extracted> templates;
  for (const fs::path& file : files) {
    auto image = ReadImage(file.string());
    // An unreadable or wrongly sized image ends the demo, while a failed extraction is only noted
    // and left out of the comparisons.
    if (!image) return 1;
    std::vector<Stage> stages;
    Extracted e = Extract(image->pixels, &stages);
    const fs::path dir = out / file.stem();
    WriteStages(dir, stages);
    // Has to follow WriteStages, which creates the folder.
    WriteOverlay(dir / "minutiae.png", image->pixels, Clear(e.feature));
    std::printf("  %-12s %-9s %s\n", file.stem().string().c_str(), ResultText(e.result),
                e.result == ZENTROVA_OK ? Describe(e.feature).c_str() : "");
    // names and templates grow together, so one index serves both; failed extractions are kept in
    // them to hold the indices in step.
    names.push_back(file.stem().string());
    templates.push_back(std::move(e));
  }

  // Positions in names and templates, not copies of the entries.
  std::vector<size_t> usable;
  for (size_t i = 0; i < templates.size(); ++i)
    if (templates[i].result == ZENTROVA_OK) usable.push_back(i);
  if (usable.empty()) {
    std::printf("\nNo sample gave a template; nothing to compare.\n");
    return 1;
  }
  std::printf("\nComparison scores at security level 2 (* = match):\n%12s", "");
  for (size_t i : usable) std::printf(" %10s", names[i].c_str());
  std::printf("\n");
  for (size_t i : usable) {
    std::printf("%12s", names[i].c_str());
    // Each pair is compared in both orders, and on the diagonal a template meets itself.
    for (size_t j : usable) {
      int32_t score = 0;
      const int r =
          MatchFingerScore(templates[i].feature.data(), templates[j].feature.data(), 2, &score);
      // Nine digits and the mark take the same width as the ten-character headings, which keeps
      // the columns aligned.
      std::printf(" %9d%s", score, r == ZENTROVA_OK ? "*" : " ");
    }
    std::printf("\n");
  }

  // Templates lie back to back in the order of usable, so a gallery position is also a position in
  // usable.
  std::vector<uint8_t> gallery;
  for (size_t i : usable)
    gallery.insert(gallery.end(), templates[i].feature.begin(), templates[i].feature.end());
  std::vector<int32_t> order(usable.size());
  // The probe is itself the first entry of the gallery.
  const Template& probe = templates[usable[0]].feature;
  const int r = GetSortedIndex(probe.data(), gallery.data(), int32_t(usable.size()), order.data());
  std::printf("\nSearch order for %s over the gallery (%s):", names[usable[0]].c_str(),
              ResultText(r));
  // order holds gallery positions, which lead through usable to the names: if usable is {0, 2, 3},
  // position 1 means names[2]. After a failure the order is not printed.
  if (r == ZENTROVA_OK)
    for (int32_t index : order) std::printf(" %s", names[usable[size_t(index)]].c_str());
  std::printf("\n\nPictures: %s/<sample>/stages.png (every stage), minutiae.png (the template)\n",
              out.string().c_str());
  return 0;
}

// ---- Evaluation ----------------------------------------------------------------

// Runs work(i) for i in 0..n-1 on every core.
template <typename Work>
void ParallelFor(int n, Work work) {
  // The shared counter hands out each index once, so a thread that finishes early simply takes the
  // next one. The threads use next and work by reference, so they must be joined before this
  // function returns. work runs on several threads at once and has to allow that.
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the number is unknown; at least one thread is needed or
  // no work would be done.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < cores; ++t)
    threads.emplace_back([&] {
      for (int i; (i = next++) < n;) work(i);
    });
  for (std::thread& t : threads) t.join();
}

// The usual protocol of the image sets: every pair of impressions of a finger
// is a genuine comparison, the first impressions of every pair of different
// fingers an impostor one. A failed extraction counts as a rejection.
int CmdEvaluate(int argc, char** argv) {
  if (argc < 3) return Usage();
  const fs::path data = argv[2];
  const int kLevels = 5;
  std::printf(
      "%-16s %9s | genuine accepted at level 0..4          | impostors accepted at level 0..4\n",
      "set", "failed");
  // A set whose folder is absent is skipped without a message, so the table shows just the sets
  // that are there.
  for (const char* set : {"FVC2002_DB1_B", "FVC2002_DB3_B", "FVC2002_DB4_B"}) {
    const fs::path dir = data / (std::string(set) + "_280x320");
    if (!fs::is_directory(dir)) continue;
    // Ten fingers with eight impressions each; impression a of finger f is at 8 * f + a. The
    // vector has its full size before the threads start, so each writes only its own element and
    // needs no lock.
    std::vector<Extracted> t(80);
    std::atomic<int> done{0};
    ParallelFor(80, [&](int i) {
      // Index 19 is finger 2, impression 3, counted from 0, and gives the name 103_4.
      const std::string name = std::to_string(101 + i / 8) + "_" + std::to_string(1 + i % 8);
      auto image = zentrova_io::ReadPgm((dir / (name + ".pgm")).string());
      // An unusable image leaves its entry at the default, without the message that ReadImage
      // would print.
      if (image && image->width == kW && image->height == kH) t[size_t(i)] = Extract(image->pixels);
      // Counts finished images, not i, because the threads finish out of order. Progress goes to
      // stderr, so the table on stdout can be redirected cleanly.
      std::fprintf(stderr, "\r%s: extracted %d/80", set, ++done);
    });
    std::fprintf(stderr, "\r%*s\r", 40, "");
    int failed = 0;
    for (const Extracted& e : t) failed += e.result != ZENTROVA_OK;
    // This gives 10 * 28 = 280 genuine pairs and 45 impostor pairs.
    std::vector<std::pair<int, int>> genuine, impostor;
    for (int f = 0; f < 10; ++f)
      for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b) genuine.push_back({8 * f + a, 8 * f + b});
    for (int f = 0; f < 10; ++f)
      for (int g = f + 1; g < 10; ++g) impostor.push_back({8 * f, 8 * g});
    auto accepted = [&](const std::vector<std::pair<int, int>>& pairs, int level) {
      // One int per pair, because std::vector<bool> packs neighbours into shared bytes and threads
      // writing them at the same time would race.
      std::vector<int> ok(pairs.size());
      ParallelFor(int(pairs.size()), [&](int k) {
        const Extracted& a = t[size_t(pairs[size_t(k)].first)];
        const Extracted& b = t[size_t(pairs[size_t(k)].second)];
        // The results are tested first, so a pair with a failed extraction counts as not accepted
        // and never reaches MatchFinger.
        ok[size_t(k)] = a.result == ZENTROVA_OK && b.result == ZENTROVA_OK &&
                        MatchFinger(a.feature.data(), b.feature.data(), level) == ZENTROVA_OK;
      });
      int n = 0;
      for (int v : ok) n += v;
      return n;
    };
    std::printf("%-16s %6d/80 |", set, failed);
    // The divisor is the full number of pairs, so failed extractions lower the rate instead of
    // dropping out of it.
    for (int level = 0; level < kLevels; ++level)
      std::printf(" %5.1f%%", 100.0 * accepted(genuine, level) / double(genuine.size()));
    std::printf(" |");
    for (int level = 0; level < kLevels; ++level)
      std::printf(" %3d/%zu", accepted(impostor, level), impostor.size());
    std::printf("\n");
  }
  return 0;
}

}  // namespace

// The command's return value becomes the exit status. Each command checks its own argument count;
// an unknown name ends in the usage text.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "demo") return CmdDemo(argc, argv);
  if (command == "extract") return CmdExtract(argc, argv);
  if (command == "capture") return CmdCapture(argc, argv);
  if (command == "match") return CmdMatch(argc, argv);
  if (command == "enrol") return CmdEnrol(argc, argv);
  if (command == "show") return CmdShow(argc, argv);
  if (command == "evaluate") return CmdEvaluate(argc, argv);
  return Usage();
}
