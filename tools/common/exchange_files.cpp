/*
 * Turns format names into codes and result codes into messages, and reads record files into memory
 * under a size limit. A bad name or file leaves as a ToolError, while a result code is only put
 * into words and the caller decides whether to throw.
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

std::string ExchangeResultText(int32_t code) {
  switch (code) {
    case ZENTROVA_RECORD_BAD_MAGIC:
      return "not a finger minutiae record (format identifier or version)";
    case ZENTROVA_RECORD_BAD_LENGTH:
      return "record length field disagrees with the file";
    case ZENTROVA_RECORD_TRUNCATED:
      return "record ends before its counts and lengths say";
    case ZENTROVA_RECORD_FINGER_VIEWS:
      return "record does not hold exactly one finger view";
    case ZENTROVA_RECORD_BAD_FIELD:
      return "record field out of range (minutia type, position, angle or quality)";
    case ZENTROVA_RECORD_RESOLUTION:
      return "record resolution is not 197 pixels per centimetre (500 dpi)";
    case ZENTROVA_UNKNOWN_FORMAT:
      return "format cannot be imported";
    default:
      // Codes without a text of their own above get the general wording.
      return ResultText(code);
  }
}

std::vector<uint8_t> ReadRecordFile(const std::string& path) {
  constexpr size_t kLimit = 1 << 16;
  std::error_code ec;
  // With an error_code the test answers false instead of throwing, so a folder and a failed lookup
  // end in the same message.
  if (!std::filesystem::is_regular_file(path, ec)) throw ToolError(path, "no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path, "cannot be opened");
  // One byte more than the limit is requested so that excess shows: a file of 65536 bytes passes,
  // one of 70000 yields 65537 and is refused.
  std::vector<uint8_t> bytes(kLimit + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(in.gcount()));
  if (bytes.size() > kLimit) throw ToolError(path, "too long for a finger minutiae record");
  return bytes;
}

}  // namespace zentrova_tools
