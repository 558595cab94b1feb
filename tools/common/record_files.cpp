/*
 * Tells finger minutiae records from images by their first eight bytes and turns either into
 * record bytes in memory. RecordFromFile is the way in for one file: a record is read as it
 * stands, while an image is decoded, given one resolution by RecordImageDpi and handed to the
 * library's extraction. XytToIsoRecord builds a record from text instead, with no image involved.
 * Bad input leaves as a ToolError carrying the path or subject.
 */
#include "record_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "argument_files.h"
#include "exchange_files.h"
#include "extraction.h"
#include "image_decoding.h"
#include "template_files.h"
#include "tool_error.h"
#include "zentrova/record.h"

namespace zentrova_tools {

namespace fs = std::filesystem;

namespace {

// Serves both ways: IsRecordFile compares against these bytes and XytToIsoRecord begins its output
// with them, so what it writes is recognised again.
constexpr uint8_t kRecordStart[8] = {'F', 'M', 'R', 0, ' ', '2', '0', 0};

// Appends the low 16 bits with the high byte first, as the record format wants: 500 becomes 01 F4.
void Put16(Record& r, int v) {
  r.push_back(uint8_t(v >> 8));
  r.push_back(uint8_t(v));
}

}  // namespace

// A file that cannot be opened or is shorter than eight bytes counts as no record. Nothing after
// the start is looked at.
bool IsRecordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t start[8] = {};
  if (!in.read(reinterpret_cast<char*>(start), sizeof start)) return false;
  return std::memcmp(start, kRecordStart, sizeof start) == 0;
}

int RecordImageDpi(int dpi_x, int dpi_y, const FrameOptions& options, const std::string& path) {
  if (options.dpi == 0) return 500;
  if (options.dpi != kDpiFromFile) return options.dpi;
  if (dpi_x <= 0 || dpi_y <= 0)
    throw ToolError(path, "--dpi auto: the file holds no resolution; give --dpi N");
  // The extraction takes a single resolution for both axes, so unequal ones cannot be passed on.
  if (dpi_x != dpi_y)
    throw ToolError(path, "--dpi auto: the file's resolutions differ (" + std::to_string(dpi_x) +
                              " x " + std::to_string(dpi_y) + "); give --dpi N");
  return dpi_x;
}

Record RecordFromFile(const std::string& path, const FrameOptions& options) {
  if (IsRecordFile(path)) return ReadRecordFile(path);
  const GrayImage image = DecodeImageFile(path);
  const int dpi = RecordImageDpi(image.dpi_x, image.dpi_y, options, path);
  // The buffer has the largest record size because the real length is known only after the
  // extraction; the resize below cuts it down.
  Record record(ZENTROVA_RECORD_MAX_SIZE);
  int32_t length = 0;
  const int32_t result = ExtractRecord(image.pixels.data(), image.width, image.height, dpi,
                                       record.data(), int32_t(record.size()), &length);
  // Handled ahead of ThrowUnlessExtracted, which gets only the path and the code and could not
  // name the size and resolution.
  if (result == ZENTROVA_EXTRACT_BAD_SIZE || result == ZENTROVA_EXTRACT_BAD_RESOLUTION)
    throw ToolError(path, "image of " + std::to_string(image.width) + " x " +
                              std::to_string(image.height) + " at " + std::to_string(dpi) +
                              " dpi is outside what a record takes");
  ThrowUnlessExtracted(path, result);
  record.resize(size_t(length));
  return record;
}

std::vector<std::string> RecordFilesIn(const std::vector<std::string>& arguments) {
  return FilesInArguments(
      arguments,
      [](const fs::directory_entry& entry) {
        // The regular-file test comes first, so subfolders are never opened for reading.
        return entry.is_regular_file() && IsRecordFile(entry.path().string());
      },
      "holds no finger minutiae record");
}

Record XytToIsoRecord(const std::string& text, int width, int height, const std::string& subject) {
  // A coordinate shares its 16 bits with the minutia type in the top two, which leaves 14 bits, at
  // most 0x3FFF.
  if (width < 1 || height < 1 || width > 0x3FFF || height > 0x3FFF)
    throw ToolError(subject, "image size out of range for a record");
  std::istringstream lines(text);
  std::string line;
  Record minutiae;
  int count = 0;
  int line_number = 0;
  while (std::getline(lines, line)) {
    ++line_number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    long x = 0, y = 0, theta = 0, quality = 0;
    std::string rest;
    // The second read succeeds only if a fifth field follows, so extra columns are refused too.
    if (!(fields >> x >> y >> theta >> quality) || (fields >> rest))
      throw ToolError(subject, "line " + std::to_string(line_number) +
                                   " is not four numbers \"x y theta quality\"");
    // Turns the bottom-left origin into a top-left one. With height 400, y 400 is row 0 and y 1 is
    // row 399; y 0 gives row 400 and is refused.
    const long row = height - y;
    if (x < 0 || x >= width || row < 0 || row >= height)
      throw ToolError(subject, "line " + std::to_string(line_number) + ": position " +
                                   std::to_string(x) + "," + std::to_string(y) +
                                   " outside the image");
    // The count must fit one byte. Later lines are skipped only here, after their checks, so a
    // malformed one still throws.
    if (count == 255) continue;
    // The second remainder brings negative angles into 0..359: theta -270 gives -90, then 270.
    const long degrees = ((theta + 180) % 360 + 360) % 360;
    Put16(minutiae, int(x));  // type 00: other
    Put16(minutiae, int(row));
    // Rounds degrees to 256 steps per turn: theta 90 is turned to 270, and (69120 + 180) / 360
    // gives 192.
    minutiae.push_back(uint8_t((degrees * 256 + 180) / 360 % 256));
    minutiae.push_back(uint8_t(std::clamp(quality, 0L, 100L)));
    ++count;
  }
  Record r(kRecordStart, kRecordStart + 8);
  // Each minutia takes six bytes, so two of them make 24 + 4 + 12 + 2 = 42. The header holds this
  // total, which is why the minutiae are collected first.
  const size_t length = 24 + 4 + minutiae.size() + 2;  // headers, minutiae, extended data
  for (int shift : {24, 16, 8, 0}) r.push_back(uint8_t(length >> shift));
  Put16(r, 0);  // capture equipment
  Put16(r, width);
  Put16(r, height);
  // Pixels per centimetre, across and down: 500 dpi / 2.54 is about 197.
  Put16(r, 197);
  Put16(r, 197);
  r.push_back(1);  // one finger view
  r.push_back(0);
  r.insert(r.end(), {0, 0, 0, uint8_t(count)});  // position, view, quality unknown, count
  r.insert(r.end(), minutiae.begin(), minutiae.end());
  Put16(r, 0);  // no extended data
  return r;
}

std::string RecordResultText(int32_t code) {
  // The library's text speaks of the exchange import, which takes 500 dpi only.
  if (code == ZENTROVA_RECORD_RESOLUTION) return "record resolution outside 250..1000 dpi";
  return ZentrovaResultName(code);
}

}  // namespace zentrova_tools
