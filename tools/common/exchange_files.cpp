/*
 * Turns format names into library constants and loads record files into memory under a size limit,
 * with ToolError for bad input.
 */
#include "exchange_files.h"

#include <filesystem>
#include <fstream>

#include "template_files.h"
#include "tool_error.h"
#include "zentrova/interop.h"

namespace zentrova_tools {

int32_t ParseExchangeFormat(const std::string& name) {
  if (name == "iso") return ZENTROVA_FORMAT_ISO_19794_2;
  if (name == "ansi") return ZENTROVA_FORMAT_ANSI_378;
  if (name == "xyt") return ZENTROVA_FORMAT_NBIS_XYT;
  throw ToolError("--format", "expected iso, ansi or xyt, not '" + name + "'");
}

std::vector<uint8_t> ReadRecordFile(const std::string& path) {
  constexpr size_t kLimit = 1 << 16;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw ToolError(path, "no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path, "cannot be opened");
  // One byte above the limit tells a file of exactly 65536 bytes, which passes, from a longer one.
  std::vector<uint8_t> bytes(kLimit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // A short read is normal here, so the count read gives the length.
  bytes.resize(size_t(in.gcount()));
  if (bytes.size() > kLimit) throw ToolError(path, "too long for a finger minutiae record");
  return bytes;
}

}  // namespace zentrova_tools
