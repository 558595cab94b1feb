// Exchange formats for the tools: ISO/IEC 19794-2 and ANSI INCITS 378 finger
// minutiae records and NBIS xyt text (see include/zentrova/interop.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrova_tools {

// ZENTROVA_FORMAT_* for "iso", "ansi" or "xyt"; throws ToolError otherwise.
int32_t ParseExchangeFormat(const std::string& name);

// The whole content of a record file (at most 64 KiB, more than any record
// of one finger view holds); throws ToolError naming the file.
std::vector<uint8_t> ReadRecordFile(const std::string& path);

}  // namespace zentrova_tools
