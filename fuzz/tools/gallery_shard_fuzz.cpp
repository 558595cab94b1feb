#include <zlib.h>

#include <cstring>
#include <vector>

#include "gallery_shard.h"
#include "tool_fuzz_targets.h"
#include "zentrova/zentrova.h"

namespace zentrova_fuzz {

namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int s = 0; s < 4; ++s) out[at + size_t(s)] = uint8_t(v >> (8 * s));
}

uint32_t Crc(const uint8_t* data, size_t size) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
}

// A 32-byte header: magic, version 1, template size 480, count, the two
// content checksums, the entries' length and the header's own checksum; the
// fields `keep` names (bit 0 version and size, bit 1 count, bit 2 checksums,
// bit 3 length, bit 4 header checksum) keep the input's bytes instead.
void MakeHeader(std::vector<uint8_t>& h, const char* magic, unsigned keep, uint32_t count,
                uint32_t templates_crc, uint32_t entries_crc, uint32_t entries_length) {
  std::memcpy(h.data(), magic, 8);
  if (!(keep & 1)) h[8] = 1, h[9] = 0, h[10] = 480 & 0xFF, h[11] = 480 >> 8;
  if (!(keep & 2)) PutU32(h, 12, count);
  if (!(keep & 4)) PutU32(h, 16, templates_crc), PutU32(h, 20, entries_crc);
  if (!(keep & 8)) PutU32(h, 24, entries_length);
  if (!(keep & 16)) PutU32(h, 28, Crc(h.data(), 28));
}

}  // namespace

// Byte 0 the template count (0..7), byte 1 which header fields keep the
// input's bytes (mostly none, so that inputs reach past the checks), bytes
// 2-3 the sidecar's length; then the two headers' raw bytes (2 x 32), the
// sidecar entries and the templates. The pair is written as a gallery of one
// shard and read the ways the command line reads it: the sidecar, the
// templates against it, the gallery's contents and a full verification.
// Each either works or reports a fault; a shard that reads must hold as many
// templates as entries.
int FuzzGalleryShard(const uint8_t* data, size_t size) {
  if (size < 4 + 64) return 0;
  const uint32_t count = data[0] % 8;
  const unsigned keep = (data[1] & 0xE0) == 0xE0 ? data[1] & 0x1F : 0;
  const size_t sidecar_length = size_t(data[2] | data[3] << 8);
  std::vector<uint8_t> templates_header(data + 4, data + 36);
  std::vector<uint8_t> sidecar_header(data + 36, data + 68);
  data += 68, size -= 68;
  const size_t entries_size = sidecar_length < size ? sidecar_length : size;
  const std::vector<uint8_t> entries(data, data + entries_size);
  std::vector<uint8_t> templates(data + entries_size, data + size);
  // Whole templates, the count's worth when there are bytes for them.
  if (templates.size() >= count * 480u) templates.resize(count * 480u);
  const uint32_t templates_crc = Crc(templates.data(), templates.size());
  const uint32_t entries_crc = Crc(entries.data(), entries.size());
  MakeHeader(templates_header, "ZNTVGTPL", keep, count, templates_crc, entries_crc,
             uint32_t(entries.size()));
  MakeHeader(sidecar_header, "ZNTVGIDX", keep, count, templates_crc, entries_crc,
             uint32_t(entries.size()));

  const std::filesystem::path gallery = ScratchFolder() / "gallery";
  std::error_code ec;
  std::filesystem::remove_all(gallery, ec);
  std::filesystem::create_directories(gallery);
  std::vector<uint8_t> file = templates_header;
  file.insert(file.end(), templates.begin(), templates.end());
  ScratchFile("gallery/s0.zgt", file.data(), file.size());
  file = sidecar_header;
  file.insert(file.end(), entries.begin(), entries.end());
  ScratchFile("gallery/s0.zgi", file.data(), file.size());

  try {
    const zentrova_tools::ShardIndex index = zentrova_tools::ReadShardIndex(gallery, "s0");
    const std::vector<uint8_t> loaded = zentrova_tools::LoadShardTemplates(index);
    if (loaded.size() != index.entries.size() * 480) __builtin_trap();
  } catch (const zentrova_tools::ShardError&) {
  }
  const zentrova_tools::GalleryContents contents = zentrova_tools::OpenGallery(gallery);
  if (contents.shards.size() + contents.faults.size() != 1) __builtin_trap();
  zentrova_tools::VerifyGallery(gallery);
  return 0;
}

}  // namespace zentrova_fuzz

ZENTROVA_FUZZ_ENTRY(FuzzGalleryShard)
