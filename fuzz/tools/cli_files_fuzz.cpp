#include <array>

#include "exchange_files.h"
#include "frame_loading.h"
#include "template_files.h"
#include "tool_error.h"
#include "tool_fuzz_targets.h"
#include "zentrova/interop.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

// Byte 0 picks the reader: even, the template file reader (then, when it
// reads, the description and JSON the commands print, and the reader that
// takes a template or an image); odd, the record file reader followed by an
// import in both formats and the description of what imports. The rest is
// the file. Readers either succeed or throw a ToolError.
int FuzzCliFiles(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool record = data[0] & 1;
  const std::string path = ScratchFile(record ? "record" : "template", data + 1, size - 1);
  try {
    if (!record) {
      const zentrova_tools::Template t = zentrova_tools::ReadTemplateFile(path);
      if (t.size() != ZENTROVA_TEMPLATE_SIZE || !zentrova_tools::IsTemplateFile(path))
        __builtin_trap();
      zentrova_tools::DescribeTemplate(t);
      zentrova_tools::TemplateJson(t, true).dump();
      if (zentrova_tools::TemplateFromFile(path, {}) != t) __builtin_trap();
      return 0;
    }
    const std::vector<uint8_t> bytes = zentrova_tools::ReadRecordFile(path);
    for (int32_t format : {ZENTROVA_FORMAT_ISO_19794_2, ZENTROVA_FORMAT_ANSI_378}) {
      zentrova_tools::Template t(ZENTROVA_TEMPLATE_SIZE);
      const int32_t result =
          ImportMinutiaRecord(bytes.data(), int32_t(bytes.size()), format, t.data());
      ZentrovaResultName(result);
      if (result == ZENTROVA_OK) zentrova_tools::TemplateJson(t, true).dump();
    }
  } catch (const zentrova_tools::ToolError&) {
  }
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzCliFiles)
