// Whole-finger records for the tools: record files, records extracted from
// images, NBIS xyt text as ISO records, and the words for the record codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame_loading.h"

namespace zentrova_tools {

using Record = std::vector<uint8_t>;

// True when the file starts like an ISO or ANSI finger minutiae record.
bool IsRecordFile(const std::string& path);

// The resolution an image is taken at for its record: --dpi N, the file's
// tags with --dpi auto, else 500. Throws ToolError naming the file.
int RecordImageDpi(int dpi_x, int dpi_y, const FrameOptions& options, const std::string& path);

// A record from a file that is a record (read as it is) or an image (its
// whole finger extracted at the resolution above). Throws ToolError: bad
// input, or kExitNegative when the image holds no usable finger.
Record RecordFromFile(const std::string& path, const FrameOptions& options);

// The record files named by command-line arguments: files as they are,
// folders by the record files in them in name order. Throws ToolError for
// a folder without any.
std::vector<std::string> RecordFilesIn(const std::vector<std::string>& arguments);

// NBIS "x y theta quality" lines of an image of width x height pixels at
// 500 dpi (origin at the bottom-left, theta in degrees pointing away from
// the ending or the bifurcation valley, as ExportMinutiaRecord writes it)
// as an ISO/IEC 19794-2:2005 record: minutiae of type "other", the angle
// turned by 180 degrees, the quality clamped to 0..100; at most 255
// minutiae (the first). Throws ToolError naming `subject` for a line that
// is not four numbers or a position outside the image.
Record XytToIsoRecord(const std::string& text, int width, int height, const std::string& subject);

// The words for a result code of CompareRecords and the record search.
std::string RecordResultText(int32_t code);

}  // namespace zentrova_tools
