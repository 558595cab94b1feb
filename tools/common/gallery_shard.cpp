#include "gallery_shard.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "temporary_files.h"
#include "zentrova/zentrova.h"

namespace zentrova_tools {
namespace fs = std::filesystem;
namespace {

constexpr char kTemplatesMagic[9] = "ZNTVGTPL";
constexpr char kSidecarMagic[9] = "ZNTVGIDX";
constexpr size_t kMaxIdentifierBytes = 65535;

uint32_t Crc32(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed large buffers in pieces.
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, data, piece);
    data += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(crc);
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}
uint16_t GetU16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct Header {
  uint32_t count = 0;
  uint32_t templatesCrc = 0;
  uint32_t entriesCrc = 0;
  uint32_t entriesLength = 0;
  bool operator==(const Header&) const = default;
};

std::vector<uint8_t> PackHeader(const char* magic, const Header& h) {
  std::vector<uint8_t> out(magic, magic + 8);
  PutU16(out, kShardFormatVersion);
  PutU16(out, kShardTemplateSize);
  PutU32(out, h.count);
  PutU32(out, h.templatesCrc);
  PutU32(out, h.entriesCrc);
  PutU32(out, h.entriesLength);
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

Header UnpackHeader(const std::string& name, const std::vector<uint8_t>& data, const char* magic) {
  if (data.size() < size_t(kShardHeaderSize))
    throw ShardError(
        name, "file of " + std::to_string(data.size()) + " bytes is shorter than its header");
  if (std::memcmp(data.data(), magic, 8) != 0)
    throw ShardError(name, "not a gallery shard file (magic " +
                               std::string(data.begin(), data.begin() + 8) + ")");
  const uint16_t version = GetU16(&data[8]);
  if (version != kShardFormatVersion)
    throw ShardError(name, "format version " + std::to_string(version) + ", this reader knows " +
                               std::to_string(kShardFormatVersion));
  const uint16_t size = GetU16(&data[10]);
  if (size != kShardTemplateSize)
    throw ShardError(name, "template size " + std::to_string(size) + ", expected " +
                               std::to_string(kShardTemplateSize));
  if (Crc32(data.data(), 28) != GetU32(&data[28]))
    throw ShardError(name, "header checksum mismatch");
  return {GetU32(&data[12]), GetU32(&data[16]), GetU32(&data[20]), GetU32(&data[24])};
}

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    const int extra = c < 0x80         ? 0
                      : (c >> 5) == 6  ? 1
                      : (c >> 4) == 14 ? 2
                      : (c >> 3) == 30 ? 3
                                       : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) return false;
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const uint8_t next = uint8_t(s[i + k]);
      if ((next >> 6) != 2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += size_t(extra) + 1;
  }
  return true;
}

// Why an entry cannot be in a shard, or empty when it can.
std::string EntryProblem(size_t i, const ShardEntry& e) {
  if (e.key < 0 || e.key > 255 || e.category < 0 || e.category > 2)
    return "entry " + std::to_string(i) + " ('" + e.identifier + "') has key " +
           std::to_string(e.key) + " and category " + std::to_string(e.category) +
           ", outside 0..255 and 0..2";
  if (e.identifier.empty()) return "entry " + std::to_string(i) + " has an empty identifier";
  return {};
}

std::vector<uint8_t> ReadWhole(const fs::path& path, const std::string& name, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ShardError(name, std::string("cannot read ") + what + ": " + std::strerror(errno));
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes, const fs::path& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    done += size_t(n);
  }
}

// Writes under a temporary name, flushes to disk and renames into place.
void WriteDurably(const fs::path& path, const std::vector<uint8_t>& head,
                  const std::vector<uint8_t>& body) {
  const fs::path temporary = path.string() + ".tmp";
  const TemporaryFile registered(temporary.string());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw std::runtime_error("cannot create " + temporary.string() + ": " + std::strerror(errno));
  try {
    WriteAll(fd, head, temporary);
    WriteAll(fd, body, temporary);
    if (::fsync(fd) != 0)
      throw std::runtime_error("cannot flush " + temporary.string() + ": " + std::strerror(errno));
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  fs::rename(temporary, path);
}

void SyncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int ShardNumber(const std::string& name) {
  if (name.size() < 12 || name.compare(0, 6, "shard-") != 0) return -1;
  int number = 0;
  for (size_t i = 6; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 99999999) return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::string ShardName(int number) {
  std::string digits = std::to_string(number);
  return "shard-" + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

}  // namespace

size_t GalleryContents::Count() const {
  size_t total = 0;
  for (const ShardIndex& s : shards) total += s.entries.size();
  return total;
}

ShardEntry OrderingKeys(const uint8_t* scrambled) {
  std::array<uint8_t, 6> prefix;
  std::copy(scrambled, scrambled + prefix.size(), prefix.begin());
  Encoder(prefix.data(), int32_t(prefix.size()));
  return {int16_t(GetU16(&prefix[2])), int16_t(GetU16(&prefix[4])), {}};
}

ShardIndex ReadShardIndex(const fs::path& directory, const std::string& name) {
  ShardIndex index{name, directory, {}, 0, 0, 0};
  const std::vector<uint8_t> data = ReadWhole(index.SidecarPath(), name, "sidecar");
  const Header h = UnpackHeader(name, data, kSidecarMagic);
  const size_t length = data.size() - kShardHeaderSize;
  if (length != h.entriesLength)
    throw ShardError(name, "sidecar holds " + std::to_string(length) +
                               " bytes of entries, its header says " +
                               std::to_string(h.entriesLength));
  const uint8_t* entries = data.data() + kShardHeaderSize;
  if (Crc32(entries, length) != h.entriesCrc) throw ShardError(name, "sidecar checksum mismatch");
  size_t at = 0;
  index.entries.reserve(std::min<size_t>(h.count, length / 6));
  for (uint32_t i = 0; i < h.count; ++i) {
    if (at + 6 > length) throw ShardError(name, "sidecar ends inside entry " + std::to_string(i));
    ShardEntry e{int16_t(GetU16(entries + at)), int16_t(GetU16(entries + at + 2)), {}};
    const size_t n = GetU16(entries + at + 4);
    at += 6;
    if (at + n > length)
      throw ShardError(name, "sidecar ends inside the identifier of entry " + std::to_string(i));
    e.identifier.assign(reinterpret_cast<const char*>(entries + at), n);
    at += n;
    if (!ValidUtf8(e.identifier))
      throw ShardError(name, "identifier of entry " + std::to_string(i) + " is not UTF-8");
    if (std::string problem = EntryProblem(i, e); !problem.empty()) throw ShardError(name, problem);
    index.entries.push_back(std::move(e));
  }
  if (at != length)
    throw ShardError(name,
                     std::to_string(length - at) + " bytes past the last entry of the sidecar");
  index.templatesCrc = h.templatesCrc;
  index.entriesCrc = h.entriesCrc;
  index.entriesLength = h.entriesLength;
  return index;
}

std::vector<uint8_t> LoadShardTemplates(const ShardIndex& index) {
  const std::string& name = index.name;
  std::vector<uint8_t> data = ReadWhole(index.TemplatesPath(), name, "templates");
  const Header h = UnpackHeader(name, data, kTemplatesMagic);
  const Header expected{uint32_t(index.entries.size()), index.templatesCrc, index.entriesCrc,
                        index.entriesLength};
  if (!(h == expected))
    throw ShardError(name, "templates file and sidecar belong to different shards");
  const size_t need = kShardHeaderSize + size_t(h.count) * kShardTemplateSize;
  if (data.size() != need)
    throw ShardError(name, "templates file has " + std::to_string(data.size()) + " bytes, " +
                               std::to_string(h.count) + " templates need " + std::to_string(need));
  if (Crc32(data.data() + kShardHeaderSize, need - kShardHeaderSize) != h.templatesCrc)
    throw ShardError(name, "templates checksum mismatch");
  data.erase(data.begin(), data.begin() + kShardHeaderSize);
  for (size_t i = 0; i < index.entries.size(); ++i) {
    const ShardEntry keys = OrderingKeys(&data[i * kShardTemplateSize]);
    if (keys.key != index.entries[i].key || keys.category != index.entries[i].category)
      throw ShardError(name, "sidecar keys disagree with the templates");
  }
  return data;
}

ShardIndex WriteShard(const fs::path& directory, const std::string& name,
                      const std::vector<uint8_t>& templates,
                      const std::vector<std::string>& identifiers) {
  if (templates.size() % kShardTemplateSize != 0)
    throw std::invalid_argument(std::to_string(templates.size()) +
                                " bytes is not a whole number of 480-byte templates");
  const size_t count = templates.size() / kShardTemplateSize;
  if (identifiers.size() != count)
    throw std::invalid_argument(std::to_string(count) + " templates but " +
                                std::to_string(identifiers.size()) + " identifiers");
  if (std::set<std::string>(identifiers.begin(), identifiers.end()).size() != count)
    throw std::invalid_argument("identifiers repeat within the shard");
  ShardIndex index{name, directory, {}, 0, 0, 0};
  std::vector<uint8_t> entries;
  for (size_t i = 0; i < count; ++i) {
    ShardEntry e = OrderingKeys(&templates[i * kShardTemplateSize]);
    e.identifier = identifiers[i];
    if (e.identifier.size() > kMaxIdentifierBytes)
      throw std::invalid_argument("identifier of entry " + std::to_string(i) + " is longer than " +
                                  std::to_string(kMaxIdentifierBytes) + " bytes");
    if (!ValidUtf8(e.identifier))
      throw std::invalid_argument("identifier of entry " + std::to_string(i) + " is not UTF-8");
    if (std::string problem = EntryProblem(i, e); !problem.empty())
      throw std::invalid_argument(problem);
    PutU16(entries, uint16_t(e.key));
    PutU16(entries, uint16_t(e.category));
    PutU16(entries, uint16_t(e.identifier.size()));
    entries.insert(entries.end(), e.identifier.begin(), e.identifier.end());
    index.entries.push_back(std::move(e));
  }
  if (fs::exists(index.SidecarPath()))
    throw std::invalid_argument("shard " + name + " already exists in " + directory.string());
  const Header h{uint32_t(count), Crc32(templates.data(), templates.size()),
                 Crc32(entries.data(), entries.size()), uint32_t(entries.size())};
  fs::create_directories(directory);
  WriteDurably(index.TemplatesPath(), PackHeader(kTemplatesMagic, h), templates);
  WriteDurably(index.SidecarPath(), PackHeader(kSidecarMagic, h), entries);
  SyncDirectory(directory);
  index.templatesCrc = h.templatesCrc;
  index.entriesCrc = h.entriesCrc;
  index.entriesLength = h.entriesLength;
  return index;
}

std::vector<std::string> ShardNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    if (entry.path().extension() == ".zgi") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

GalleryContents OpenGallery(const fs::path& directory) {
  if (!fs::is_directory(directory))
    throw std::runtime_error("no gallery directory " + directory.string());
  GalleryContents contents;
  for (const std::string& name : ShardNames(directory)) {
    try {
      contents.shards.push_back(ReadShardIndex(directory, name));
    } catch (const ShardError& e) {
      contents.faults.push_back({e.shard(), e.reason()});
    }
  }
  return contents;
}

std::vector<ShardIndex> AddToGallery(const fs::path& directory,
                                     const std::vector<uint8_t>& templates,
                                     const std::vector<std::string>& identifiers, int shardSize) {
  if (shardSize <= 0) throw std::invalid_argument("shard size must be positive");
  if (templates.size() != identifiers.size() * kShardTemplateSize)
    throw std::invalid_argument(std::to_string(templates.size() / kShardTemplateSize) +
                                " templates but " + std::to_string(identifiers.size()) +
                                " identifiers");
  fs::create_directories(directory);
  const GalleryContents contents = OpenGallery(directory);
  std::set<std::string> known;
  for (const ShardIndex& s : contents.shards)
    for (const ShardEntry& e : s.entries) known.insert(e.identifier);
  for (const std::string& id : identifiers)
    if (known.count(id))
      throw std::invalid_argument("identifier '" + id + "' is already in the gallery");
  int next = 0;
  for (const std::string& name : ShardNames(directory))
    next = std::max(next, ShardNumber(name) + 1);
  std::vector<ShardIndex> written;
  for (size_t start = 0; start < identifiers.size(); start += size_t(shardSize)) {
    const size_t stop = std::min(identifiers.size(), start + size_t(shardSize));
    written.push_back(
        WriteShard(directory, ShardName(next++),
                   std::vector<uint8_t>(templates.begin() + long(start * kShardTemplateSize),
                                        templates.begin() + long(stop * kShardTemplateSize)),
                   std::vector<std::string>(identifiers.begin() + long(start),
                                            identifiers.begin() + long(stop))));
  }
  return written;
}

std::vector<ShardFault> VerifyGallery(const fs::path& directory) {
  const GalleryContents contents = OpenGallery(directory);
  std::vector<ShardFault> faults = contents.faults;
  for (const ShardIndex& shard : contents.shards) {
    try {
      LoadShardTemplates(shard);
    } catch (const ShardError& e) {
      faults.push_back({e.shard(), e.reason()});
    }
  }
  const std::vector<std::string> names = ShardNames(directory);
  const std::set<std::string> listed(names.begin(), names.end());
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    leftovers.push_back(entry.path());
  std::sort(leftovers.begin(), leftovers.end());
  for (const fs::path& path : leftovers) {
    if (path.extension() == ".zgt" && !listed.count(path.stem().string()))
      faults.push_back(
          {path.stem().string(), "templates file without a sidecar (interrupted write)"});
    else if (path.extension() == ".tmp")
      faults.push_back({path.filename().string(), "temporary file left by an interrupted write"});
  }
  std::map<std::string, std::string> seen;
  for (const ShardIndex& shard : contents.shards)
    for (const ShardEntry& e : shard.entries) {
      auto [it, fresh] = seen.emplace(e.identifier, shard.name);
      if (!fresh && it->second != shard.name)
        faults.push_back(
            {shard.name, "identifier '" + e.identifier + "' also in shard " + it->second});
    }
  return faults;
}

}  // namespace zentrova_tools
