// Galleries on disk as shards of scrambled templates, for the command-line
// program. The Python package (python/zentrova/gallery.py) reads and writes
// the same files; its module documentation is the layout's reference:
//
//   NAME.zgt  32-byte header, then count scrambled 480-byte templates
//   NAME.zgi  32-byte header, then per template: int16 key, int16 category,
//             uint16 identifier length, identifier bytes (UTF-8)
//
//   header: magic[8] ("ZNTVGTPL" / "ZNTVGIDX"), u16 version (1),
//           u16 template size (480), u32 count, u32 CRC-32 of the templates,
//           u32 CRC-32 of the sidecar entries, u32 entries length,
//           u32 CRC-32 of header bytes 0..27; little-endian.
//
// Shards are ordered by name. A shard is written under temporary names,
// flushed and renamed, the sidecar last: it exists once its sidecar does.
#ifndef ZENTROVA_TOOLS_GALLERY_SHARD_H_
#define ZENTROVA_TOOLS_GALLERY_SHARD_H_

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentrova_tools {

inline constexpr int kShardTemplateSize = 480;
inline constexpr int kShardHeaderSize = 32;
inline constexpr uint16_t kShardFormatVersion = 1;
inline constexpr int kDefaultShardSize = 32768;

// A shard that cannot be used: its name and why.
class ShardError : public std::runtime_error {
 public:
  ShardError(std::string shard, std::string reason)
      : std::runtime_error("shard " + shard + ": " + reason),
        shard_(std::move(shard)),
        reason_(std::move(reason)) {}
  const std::string& shard() const { return shard_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string shard_;
  std::string reason_;
};

struct ShardFault {
  std::string shard;
  std::string reason;
};

struct ShardEntry {
  int16_t key = 0;       // central ridge density, 0..255
  int16_t category = 0;  // singular-point count, 0..2
  std::string identifier;
};

// What a shard's sidecar holds.
struct ShardIndex {
  std::string name;
  std::filesystem::path directory;
  std::vector<ShardEntry> entries;
  uint32_t templatesCrc = 0;
  uint32_t entriesCrc = 0;
  uint32_t entriesLength = 0;
  std::filesystem::path TemplatesPath() const { return directory / (name + ".zgt"); }
  std::filesystem::path SidecarPath() const { return directory / (name + ".zgi"); }
};

// The readable shards of a gallery directory in order, and the faults of
// those whose sidecar could not be read.
struct GalleryContents {
  std::vector<ShardIndex> shards;
  std::vector<ShardFault> faults;
  size_t Count() const;
};

// The ordering key and category of a scrambled template.
ShardEntry OrderingKeys(const uint8_t* scrambled);

// Reads and checks a sidecar; throws ShardError.
ShardIndex ReadShardIndex(const std::filesystem::path& directory, const std::string& name);

// Reads and checks the templates against their index (count x 480 bytes);
// throws ShardError.
std::vector<uint8_t> LoadShardTemplates(const ShardIndex& index);

// Writes one shard; throws std::invalid_argument (nothing written) for
// templates the search order cannot take, empty, too long or repeated
// identifiers, a count mismatch or a name in use, std::runtime_error when
// the files cannot be written.
ShardIndex WriteShard(const std::filesystem::path& directory, const std::string& name,
                      const std::vector<uint8_t>& templates,
                      const std::vector<std::string>& identifiers);

// Names of the shards whose sidecar exists, in gallery order.
std::vector<std::string> ShardNames(const std::filesystem::path& directory);

GalleryContents OpenGallery(const std::filesystem::path& directory);

// Appends templates as new shards of at most shardSize templates; the
// identifiers must be new to the gallery. Returns the shards written.
std::vector<ShardIndex> AddToGallery(const std::filesystem::path& directory,
                                     const std::vector<uint8_t>& templates,
                                     const std::vector<std::string>& identifiers,
                                     int shardSize = kDefaultShardSize);

// Reads every shard in full: the faults found, leftovers of interrupted
// writes and identifiers repeated across shards.
std::vector<ShardFault> VerifyGallery(const std::filesystem::path& directory);

}  // namespace zentrova_tools

#endif  // ZENTROVA_TOOLS_GALLERY_SHARD_H_
