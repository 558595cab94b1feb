// Galleries on disk as shards of scrambled templates: the one reader and
// writer of the format. The command-line program links it; the Python
// package calls it through libzentrova-gallery (gallery_c_api.h).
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
// A shard is written under temporary names, flushed and renamed, the sidecar
// last: it exists once its sidecar does. Shards are ordered by name.
//
// Updates never change a shard in place. A shard's name carries the range of
// shard numbers it stands for and a generation: `shard-000007` is number 7,
// generation 0; `shard-000003-000007-g000012` stands for numbers 3..7 at
// generation 12. A shard whose range lies within that of a shard of a later
// generation is retired: readers leave it out. So removing, replacing or
// merging entries writes the new shard under a new generation (the rename of
// its sidecar switches the gallery from the old entries to the new ones in
// one step) and only then deletes the retired files; a writer killed at any
// moment leaves every entry once, old or new.
#ifndef ZENTROVA_TOOLS_GALLERY_SHARD_H_
#define ZENTROVA_TOOLS_GALLERY_SHARD_H_

#include <array>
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

// Entries of a shard per category and key: the counts the search order
// needs from a shard without its entries.
using KeyHistogram = std::array<std::array<uint32_t, 256>, 3>;

// What a shard's sidecar holds.
struct ShardIndex {
  std::string name;
  std::filesystem::path directory;
  std::vector<ShardEntry> entries;  // empty when opened without them
  uint32_t templatesCrc = 0;
  uint32_t entriesCrc = 0;
  uint32_t entriesLength = 0;
  size_t count = 0;
  KeyHistogram histogram{};
  std::filesystem::path TemplatesPath() const { return directory / (name + ".zgt"); }
  std::filesystem::path SidecarPath() const { return directory / (name + ".zgi"); }
};

// The live shards of a gallery directory in order, the faults of those whose
// sidecar could not be read, and the names of retired shards still on disk.
struct GalleryContents {
  std::vector<ShardIndex> shards;
  std::vector<ShardFault> faults;
  std::vector<std::string> retired;
  size_t Count() const;
};

// What an update wrote and retired.
struct GalleryUpdate {
  std::vector<ShardIndex> written;
  std::vector<std::string> retired;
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

// Names of the live shards, in gallery order.
std::vector<std::string> ShardNames(const std::filesystem::path& directory);

// The gallery's shards, each with its entries, or (withEntries false) with
// its count and histogram only, for galleries too large to list in memory.
GalleryContents OpenGallery(const std::filesystem::path& directory, bool withEntries = true);

// The updates below hold an exclusive lock on the directory (one writer at a
// time; readers need none), refuse a gallery with unreadable shards, check
// everything before writing (std::invalid_argument: nothing written) and
// first delete what an interrupted update left behind.

// Appends templates as new shards of at most shardSize templates; the
// identifiers must be new to the gallery. Returns the shards written.
std::vector<ShardIndex> AddToGallery(const std::filesystem::path& directory,
                                     const std::vector<uint8_t>& templates,
                                     const std::vector<std::string>& identifiers,
                                     int shardSize = kDefaultShardSize);

// Removes the entries of these identifiers (each must be in the gallery):
// every shard that holds one is written again without it, in its place in
// the gallery order, and the old one retired.
GalleryUpdate RemoveFromGallery(const std::filesystem::path& directory,
                                const std::vector<std::string>& identifiers);

// Gives the entry of an identifier in the gallery a new template, in place.
GalleryUpdate ReplaceInGallery(const std::filesystem::path& directory,
                               const std::string& identifier,
                               const std::vector<uint8_t>& scrambled);

// Merges runs of neighbouring shards into shards of at most shardSize
// entries (the gallery order kept), drops empty shards and deletes retired
// files and leftovers.
GalleryUpdate CompactGallery(const std::filesystem::path& directory,
                             int shardSize = kDefaultShardSize);

// Reads every shard in full: the faults found, leftovers of interrupted
// writes and identifiers repeated across shards.
std::vector<ShardFault> VerifyGallery(const std::filesystem::path& directory);

}  // namespace zentrova_tools

#endif  // ZENTROVA_TOOLS_GALLERY_SHARD_H_
