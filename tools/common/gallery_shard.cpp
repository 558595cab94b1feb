/*
 * Keeps a gallery as a directory of shards, each a templates file (.zgt) and a sidecar (.zgi) with
 * ordering keys and identifiers. A shard counts as present once its sidecar exists, so the sidecar
 * is written last and deleted first. Updates take the directory lock, refuse a gallery with
 * unreadable sidecars, clear leftovers and then write. Changed shards are not edited: a new one is
 * written whose name covers the old numbers with a higher generation, and the old files go
 * afterwards. Thus the names alone tell, after a stop between steps, which shards are live.
 */
#include "gallery_shard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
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

// Nine characters hold eight letters and the terminating zero; PackHeader and UnpackHeader use the
// first eight.
constexpr char kTemplatesMagic[9] = "ZNTVGTPL";
constexpr char kSidecarMagic[9] = "ZNTVGIDX";
// The largest length that the 16-bit length field of a sidecar entry can hold.
constexpr size_t kMaxIdentifierBytes = 65535;

// The running value is carried from piece to piece, so the result equals that of one pass: 2.5 GiB
// goes in as 1, 1 and 0.5 GiB. An empty range gives 0.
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

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}
// Does no bounds check; the caller must have made sure that two bytes can be read at p.
uint16_t GetU16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened before the shift, since a last byte of 0x80 or more would otherwise reach
  // the sign bit of int.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The same four values stand in both files of a shard, which is how LoadShardTemplates tells that
// the two belong together.
struct Header {
  uint32_t count = 0;
  uint32_t templatesCrc = 0;
  uint32_t entriesCrc = 0;
  // In bytes, not in entries; ReadShardIndex holds it against the real length of the sidecar.
  uint32_t entriesLength = 0;
  bool operator==(const Header&) const = default;
};

// Magic, version, template size and four numbers take 8 + 2 + 2 + 4 * 4 = 28 bytes, and the
// checksum fills bytes 28 to 31. UnpackHeader reads at these offsets, and kShardHeaderSize must
// agree with the total of 32.
std::vector<uint8_t> PackHeader(const char* magic, const Header& h) {
  std::vector<uint8_t> out(magic, magic + 8);
  PutU16(out, kShardFormatVersion);
  PutU16(out, kShardTemplateSize);
  PutU32(out, h.count);
  PutU32(out, h.templatesCrc);
  PutU32(out, h.entriesCrc);
  PutU32(out, h.entriesLength);
  // Computed before it is appended, so it covers the 28 bytes ahead of it and not itself.
  PutU32(out, Crc32(out.data(), out.size()));
  return out;
}

Header UnpackHeader(const std::string& name, const std::vector<uint8_t>& data, const char* magic) {
  // Comes first because the checks below read at fixed offsets up to byte 31.
  if (data.size() < size_t(kShardHeaderSize))
    throw ShardError(
        name, "file of " + std::to_string(data.size()) + " bytes is shorter than its header");
  // Magic, version and template size are tested ahead of the checksum, so that a file of another
  // kind or version is named as such and not as damaged.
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
  // These are the header's claims; the callers still compare them with the actual file sizes and
  // contents.
  return {GetU32(&data[12]), GetU32(&data[16]), GetU32(&data[20]), GetU32(&data[24])};
}

// Accepts the empty string. Refuses stray or missing continuation bytes, overlong forms,
// surrogates and codes above 0x10FFFF.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    // The leading bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A continuation
    // byte or 0xF8 and above cannot start a character and gives -1.
    const int extra = c < 0x80         ? 0
                      : (c >> 5) == 6  ? 1
                      : (c >> 4) == 14 ? 2
                      : (c >> 3) == 30 ? 3
                                       : -1;
    // The last byte of the character lies at i + extra and must be inside the string: a final 0xC3
    // wants one more byte and fails here.
    if (extra < 0 || i + size_t(extra) >= s.size()) return false;
    // The mask keeps the payload bits of the first byte, 0x1F, 0x0F or 0x07 for one to three
    // followers. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const uint8_t next = uint8_t(s[i + k]);
      if ((next >> 6) != 2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code that needs each length; C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += size_t(extra) + 1;
  }
  return true;
}

// Why an entry cannot be in a shard, or empty when it can.
std::string EntryProblem(size_t i, const ShardEntry& e) {
  // These limits also guard the histogram, which the callers index by category and key right after
  // this check. A stored 0xFFFF has become -1 through int16_t and is refused.
  if (e.key < 0 || e.key > 255 || e.category < 0 || e.category > 2)
    return "entry " + std::to_string(i) + " ('" + e.identifier + "') has key " +
           std::to_string(e.key) + " and category " + std::to_string(e.category) +
           ", outside 0..255 and 0..2";
  if (e.identifier.empty()) return "entry " + std::to_string(i) + " has an empty identifier";
  return {};
}

std::vector<uint8_t> ReadWhole(const fs::path& path, const std::string& name, const char* what) {
  std::ifstream in(path, std::ios::binary);
  // A missing file is a ShardError like any damage, so OpenGallery can list it as a fault and go
  // on with the other shards.
  if (!in) throw ShardError(name, std::string("cannot read ") + what + ": " + std::strerror(errno));
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Test hook: with ZENTROVA_GALLERY_STOP_AFTER=N in the environment, the
// process kills itself (SIGKILL, as a power cut would stop it) just before
// its Nth step that changes files: creating, writing, flushing, renaming or
// deleting one.
void FileStep() {
  // The variable is read once, at the first step, and the countdown is shared by the whole
  // process. Unset, zero or not a number leaves the hook off.
  static long remaining = [] {
    const char* value = std::getenv("ZENTROVA_GALLERY_STOP_AFTER");
    return value != nullptr ? std::atol(value) : 0L;
  }();
  // With N = 3 the count goes 2, 1, 0, and the third call kills the process before its step is
  // done.
  if (remaining > 0 && --remaining == 0) ::raise(SIGKILL);
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes, const fs::path& path) {
  // Counts as one step per call, however many writes the loop takes, and also when there are no
  // bytes.
  FileStep();
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked for, so the loop goes on from done until all are out.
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
  // Beside the target, so the rename stays within one file system. DeleteLeftovers and
  // VerifyGallery recognise the .tmp ending.
  const fs::path temporary = path.string() + ".tmp";
  FileStep();
  // Registered before the file is created, so that it does not exist unregistered at any moment.
  const TemporaryFile registered(temporary.string());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw std::runtime_error("cannot create " + temporary.string() + ": " + std::strerror(errno));
  // The descriptor is a plain int that nothing closes by itself, so a failure has to pass through
  // the handler below.
  try {
    WriteAll(fd, head, temporary);
    WriteAll(fd, body, temporary);
    // The content must be on disk before the rename; otherwise a power cut could leave the final
    // name on a file without its data.
    FileStep();
    if (::fsync(fd) != 0)
      throw std::runtime_error("cannot flush " + temporary.string() + ": " + std::strerror(errno));
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  FileStep();
  // Readers see the old state or the complete file, not a half-written one. The new name itself
  // becomes durable when the caller runs SyncDirectory.
  fs::rename(temporary, path);
}

// Renames and deletions are changes to the directory, which the fsync of a file does not cover.
void SyncDirectory(const fs::path& directory) {
  FileStep();
  const int fd = ::open(directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The range of shard numbers a shard's name stands for and its generation:
// shard-LLLLLL (L..L, generation 0) or shard-LLLLLL-HHHHHH-gGGGGGG.
struct ShardRange {
  // Stays false for a name of another form. Such a shard is still read, but it neither retires
  // others nor is retired, and updates refuse to rewrite it.
  bool numbered = false;
  uint32_t low = 0, high = 0, generation = 0;
  // True when other retires this shard.
  bool RetiredBy(const ShardRange& other) const {
    // Takes both a covering range and a higher generation. shard-000001-000003-g000001 retires
    // shard-000002 but not shard-000004, and shards of equal generation leave each other alone.
    return numbered && other.numbered && other.generation > generation && other.low <= low &&
           high <= other.high;
  }
};

// Moves at past the digits it reads, even on failure; value is set on success alone.
bool ParseNumber(const std::string& name, size_t& at, uint32_t& value) {
  const size_t start = at;
  uint64_t v = 0;
  // Stopping once v reaches 1000000000 keeps it below ten thousand million, far from overflow
  // however long the digits run.
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && v < 1000000000)
    v = v * 10 + uint64_t(name[at++] - '0');
  // Six digits are the least, as Digits writes them. The upper limit lets the number, and the
  // number plus one, fit 32 bits.
  if (at - start < 6 || v >= 1000000000) return false;
  value = uint32_t(v);
  return true;
}

// For shard-000004-000007-g000002, at goes 6, 12, 13, 19, 21 and ends at 27, giving low 4, high 7,
// generation 2. A name that does not fit returns a range with numbered false.
ShardRange ParseShardName(const std::string& name) {
  ShardRange r;
  size_t at = 6;
  if (name.compare(0, 6, "shard-") != 0 || !ParseNumber(name, at, r.low)) return {};
  // The short form names a single number and keeps generation 0.
  r.high = r.low;
  if (at < name.size()) {
    if (name[at++] != '-' || !ParseNumber(name, at, r.high) || at + 1 >= name.size() ||
        name.compare(at, 2, "-g") != 0)
      return {};
    at += 2;
    // Trailing characters and a range that runs backwards make the name unnumbered as well.
    if (!ParseNumber(name, at, r.generation) || at != name.size() || r.high < r.low) return {};
  }
  r.numbered = true;
  return r;
}

std::string Digits(uint32_t number) {
  std::string digits = std::to_string(number);
  // Pads to six digits and leaves longer numbers whole: 42 becomes 000042, 1234567 stays.
  return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

// The counterpart of ParseShardName. Number 4 gives shard-000004 when new, but
// shard-000004-000004-g000002 when rewritten at generation 2, since the name must then outrank the
// old one.
std::string ShardNameFor(uint32_t low, uint32_t high, uint32_t generation) {
  if (low == high && generation == 0) return "shard-" + Digits(low);
  return "shard-" + Digits(low) + "-" + Digits(high) + "-g" + Digits(generation);
}

// Every stem with a sidecar, sorted, and which of them are live.
struct SidecarNames {
  std::vector<std::string> all;
  std::vector<std::string> live;
  std::vector<std::string> retired;
  uint32_t nextNumber = 0;      // above every number in use
  uint32_t nextGeneration = 1;  // above every generation in use
};

SidecarNames ListSidecars(const fs::path& directory) {
  SidecarNames names;
  // Templates files are passed over here, so one whose sidecar was not written yet is no shard.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    if (entry.path().extension() == ".zgi") names.all.push_back(entry.path().stem().string());
  // A directory is listed in no particular order; sorting by name fixes the gallery order that the
  // updates rely on for neighbours.
  std::sort(names.all.begin(), names.all.end());
  std::vector<ShardRange> ranges;
  for (const std::string& name : names.all) ranges.push_back(ParseShardName(name));
  for (size_t i = 0; i < ranges.size(); ++i) {
    bool retired = false;
    // Compares with the shard itself too, which is harmless because its generation is not above
    // its own.
    for (size_t j = 0; j < ranges.size() && !retired; ++j) retired = ranges[i].RetiredBy(ranges[j]);
    (retired ? names.retired : names.live).push_back(names.all[i]);
    // Retired shards count too, so a new shard gets a number outside their ranges. With
    // shard-000003 and shard-000000-000003-g000001 present, the next number is 4 and the next
    // generation 2.
    if (ranges[i].numbered) {
      names.nextNumber = std::max(names.nextNumber, ranges[i].high + 1);
      names.nextGeneration = std::max(names.nextGeneration, ranges[i].generation + 1);
    }
  }
  return names;
}

void RemoveFile(const fs::path& path) {
  FileStep();
  // A file that is already gone is no error, so a deletion cut short can simply be repeated.
  fs::remove(path);
}

// The directory's update lock (on the directory itself), held for the life
// of the object.
class UpdateLock {
 public:
  explicit UpdateLock(const fs::path& directory) {
    // Locking the directory itself leaves no lock file behind, and the system drops the lock when
    // the process ends, even by a kill.
    fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
      throw std::runtime_error("cannot open " + directory.string() + ": " + std::strerror(errno));
    // LOCK_NB makes a second update fail at once instead of waiting. The lock is advisory and
    // binds those who take it; OpenGallery alone does not.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      throw std::runtime_error("another update of " + directory.string() + " is under way");
    }
  }
  // Closing the descriptor gives up the lock.
  ~UpdateLock() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  int fd_ = -1;
};

// Deletes what interrupted updates left: retired shards (sidecar first),
// temporary files and templates files without a sidecar.
void DeleteLeftovers(const fs::path& directory) {
  const SidecarNames names = ListSidecars(directory);
  bool deleted = false;
  for (const std::string& name : names.retired) {
    // A stop after this line leaves a templates file without a sidecar, which the loop below finds
    // next time. The other order could leave a sidecar without templates.
    RemoveFile(directory / (name + ".zgi"));
    RemoveFile(directory / (name + ".zgt"));
    deleted = true;
  }
  const std::set<std::string> live(names.live.begin(), names.live.end());
  // The names are gathered first, because deleting while iterating leaves open what the iterator
  // still shows.
  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    paths.push_back(entry.path());
  for (const fs::path& path : paths)
    if (path.extension() == ".tmp" ||
        (path.extension() == ".zgt" && !live.count(path.stem().string()))) {
      RemoveFile(path);
      deleted = true;
    }
  if (deleted) SyncDirectory(directory);
}

// Opens the gallery for an update: no unreadable shard, nothing left over.
// Leftovers go only from a sound gallery: the retired shards may hold the
// last good copy of an unreadable one's entries.
GalleryContents OpenForUpdate(const fs::path& directory) {
  // Just the faults matter here, so the entries are dropped again after being checked.
  const GalleryContents before = OpenGallery(directory, false);
  if (!before.faults.empty())
    throw std::invalid_argument("shard " + before.faults[0].shard + " cannot be read (" +
                                before.faults[0].reason + "); see gallery verify, nothing changed");
  DeleteLeftovers(directory);
  // Read anew with the entries, which the updates need to find identifiers and copy templates.
  return OpenGallery(directory);
}

std::vector<std::string> Identifiers(const ShardIndex& shard) {
  std::vector<std::string> out;
  // Keeps the order of the entries, so identifier i still belongs to template i.
  for (const ShardEntry& e : shard.entries) out.push_back(e.identifier);
  return out;
}

// Writes the new content of the shards old (neighbours in gallery order)
// as one shard that retires them, then deletes them.
ShardIndex Supersede(const fs::path& directory, const std::vector<const ShardIndex*>& old,
                     uint32_t generation, const std::vector<uint8_t>& templates,
                     const std::vector<std::string>& identifiers) {
  // As the shards are neighbours in order, the low end of the first and the high end of the last
  // span all their numbers.
  const ShardRange first = ParseShardName(old.front()->name);
  const ShardRange last = ParseShardName(old.back()->name);
  // Checked before anything is written, since a shard without a number could not be retired by the
  // new name.
  for (const ShardIndex* shard : old)
    if (!ParseShardName(shard->name).numbered)
      throw std::invalid_argument("shard " + shard->name +
                                  " has no number (shard-NNNNNN) and cannot be updated");
  // Shards 000001 and 000002 at generation 3 become shard-000001-000002-g000003. Once its sidecar
  // is in place the old ones are retired by name, so a stop during the deletions below does not
  // bring entries back twice.
  ShardIndex written =
      WriteShard(directory, ShardNameFor(first.low, last.high, generation), templates, identifiers);
  for (const ShardIndex* shard : old) {
    RemoveFile(shard->SidecarPath());
    RemoveFile(shard->TemplatesPath());
  }
  // WriteShard has flushed the new names already; this flush is for the deletions.
  SyncDirectory(directory);
  return written;
}

}  // namespace

size_t GalleryContents::Count() const {
  size_t total = 0;
  // Adds up count and not the entries, which OpenGallery may have dropped.
  for (const ShardIndex& s : shards) total += s.count;
  return total;
}

// Six bytes are enough, as the key lies at bytes 2 and 3 and the category at 4 and 5. They are
// decoded in a copy, so the template stays scrambled. The identifier is left empty for the caller
// to fill.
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
  // Cannot go below zero, as UnpackHeader has refused anything shorter than a header.
  const size_t length = data.size() - kShardHeaderSize;
  if (length != h.entriesLength)
    throw ShardError(name, "sidecar holds " + std::to_string(length) +
                               " bytes of entries, its header says " +
                               std::to_string(h.entriesLength));
  const uint8_t* entries = data.data() + kShardHeaderSize;
  // Tested before parsing, so that damage is reported as such and not as some odd entry.
  if (Crc32(entries, length) != h.entriesCrc) throw ShardError(name, "sidecar checksum mismatch");
  size_t at = 0;
  // An entry takes at least 6 bytes, so a count the file cannot hold does not lead to a huge
  // allocation: 60 bytes reserve at most 10 entries.
  index.entries.reserve(std::min<size_t>(h.count, length / 6));
  for (uint32_t i = 0; i < h.count; ++i) {
    // An entry is key, category and identifier length, two bytes each, followed by the identifier
    // without a terminator. Both parts are checked against the end before they are read.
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
    // Must stand before the histogram line, which uses both values as indices.
    if (std::string problem = EntryProblem(i, e); !problem.empty()) throw ShardError(name, problem);
    ++index.histogram[size_t(e.category)][size_t(e.key)];
    index.entries.push_back(std::move(e));
  }
  // Bytes left over mean that the count and the entries disagree, even though the checksums match.
  if (at != length)
    throw ShardError(name,
                     std::to_string(length - at) + " bytes past the last entry of the sidecar");
  index.templatesCrc = h.templatesCrc;
  index.entriesCrc = h.entriesCrc;
  index.entriesLength = h.entriesLength;
  // Held apart from the entries so that it outlives them when OpenGallery drops them.
  index.count = index.entries.size();
  return index;
}

// Needs an index that still has its entries, because the expected count and the key check both
// come from them. Returns the templates without the header, in entry order.
std::vector<uint8_t> LoadShardTemplates(const ShardIndex& index) {
  const std::string& name = index.name;
  std::vector<uint8_t> data = ReadWhole(index.TemplatesPath(), name, "templates");
  const Header h = UnpackHeader(name, data, kTemplatesMagic);
  // Built from the sidecar's side; a templates file from another write of the same name differs in
  // a checksum or a length.
  const Header expected{uint32_t(index.entries.size()), index.templatesCrc, index.entriesCrc,
                        index.entriesLength};
  if (!(h == expected))
    throw ShardError(name, "templates file and sidecar belong to different shards");
  // The size must match exactly, which also keeps the checksum and the key check below within the
  // data.
  const size_t need = kShardHeaderSize + size_t(h.count) * kShardTemplateSize;
  if (data.size() != need)
    throw ShardError(name, "templates file has " + std::to_string(data.size()) + " bytes, " +
                               std::to_string(h.count) + " templates need " + std::to_string(need));
  if (Crc32(data.data() + kShardHeaderSize, need - kShardHeaderSize) != h.templatesCrc)
    throw ShardError(name, "templates checksum mismatch");
  // With the header gone, template i starts at i * kShardTemplateSize.
  data.erase(data.begin(), data.begin() + kShardHeaderSize);
  for (size_t i = 0; i < index.entries.size(); ++i) {
    // The checksums show that the files are as written; this shows that the keys were really
    // derived from these templates.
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
  // Covers this shard alone; AddToGallery compares with the rest of the gallery.
  if (std::set<std::string>(identifiers.begin(), identifiers.end()).size() != count)
    throw std::invalid_argument("identifiers repeat within the shard");
  ShardIndex index{name, directory, {}, 0, 0, 0};
  std::vector<uint8_t> entries;
  // All entries are checked and packed in memory before the disk is touched, so bad input leaves
  // no files.
  for (size_t i = 0; i < count; ++i) {
    ShardEntry e = OrderingKeys(&templates[i * kShardTemplateSize]);
    e.identifier = identifiers[i];
    if (e.identifier.size() > kMaxIdentifierBytes)
      throw std::invalid_argument("identifier of entry " + std::to_string(i) + " is longer than " +
                                  std::to_string(kMaxIdentifierBytes) + " bytes");
    if (!ValidUtf8(e.identifier))
      throw std::invalid_argument("identifier of entry " + std::to_string(i) + " is not UTF-8");
    // As in ReadShardIndex, this has to pass before key and category serve as histogram indices.
    if (std::string problem = EntryProblem(i, e); !problem.empty())
      throw std::invalid_argument(problem);
    PutU16(entries, uint16_t(e.key));
    PutU16(entries, uint16_t(e.category));
    PutU16(entries, uint16_t(e.identifier.size()));
    entries.insert(entries.end(), e.identifier.begin(), e.identifier.end());
    ++index.histogram[size_t(e.category)][size_t(e.key)];
    index.entries.push_back(std::move(e));
  }
  // An existing shard is not overwritten; changed content goes under a new name through Supersede.
  if (fs::exists(index.SidecarPath()))
    throw std::invalid_argument("shard " + name + " already exists in " + directory.string());
  const Header h{uint32_t(count), Crc32(templates.data(), templates.size()),
                 Crc32(entries.data(), entries.size()), uint32_t(entries.size())};
  fs::create_directories(directory);
  // Templates first and sidecar last: a stop between the two leaves a file that ListSidecars
  // ignores and DeleteLeftovers removes.
  WriteDurably(index.TemplatesPath(), PackHeader(kTemplatesMagic, h), templates);
  WriteDurably(index.SidecarPath(), PackHeader(kSidecarMagic, h), entries);
  SyncDirectory(directory);
  index.templatesCrc = h.templatesCrc;
  index.entriesCrc = h.entriesCrc;
  index.entriesLength = h.entriesLength;
  index.count = index.entries.size();
  return index;
}

std::vector<std::string> ShardNames(const fs::path& directory) {
  return ListSidecars(directory).live;
}

GalleryContents OpenGallery(const fs::path& directory, bool withEntries) {
  if (!fs::is_directory(directory))
    throw std::runtime_error("no gallery directory " + directory.string());
  GalleryContents contents;
  SidecarNames names = ListSidecars(directory);
  for (const std::string& name : names.live) {
    // A bad shard is noted as a fault and the others still load. Errors other than ShardError end
    // the whole call.
    try {
      contents.shards.push_back(ReadShardIndex(directory, name));
      // Swapping with an empty vector gives the memory back, which clear would keep. Count and
      // histogram remain.
      if (!withEntries) std::vector<ShardEntry>().swap(contents.shards.back().entries);
    } catch (const ShardError& e) {
      contents.faults.push_back({e.shard(), e.reason()});
    }
  }
  contents.retired = std::move(names.retired);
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
  // The directory has to exist before it can be opened for the lock.
  fs::create_directories(directory);
  // Taken before the gallery is read, so that no other update can claim the same numbers or
  // identifiers in between.
  const UpdateLock lock(directory);
  const GalleryContents contents = OpenForUpdate(directory);
  std::set<std::string> known;
  for (const ShardIndex& s : contents.shards)
    for (const ShardEntry& e : s.entries) known.insert(e.identifier);
  // All new identifiers are compared before the first write, so a clash adds nothing.
  for (const std::string& id : identifiers)
    if (known.count(id))
      throw std::invalid_argument("identifier '" + id + "' is already in the gallery");
  uint32_t next = ListSidecars(directory).nextNumber;
  std::vector<ShardIndex> written;
  // With a shard size of 1000, 2500 templates make shards of 1000, 1000 and 500; an empty list
  // makes none. Each shard is complete by itself, so a stop midway keeps those already written.
  for (size_t start = 0; start < identifiers.size(); start += size_t(shardSize)) {
    const size_t stop = std::min(identifiers.size(), start + size_t(shardSize));
    written.push_back(
        WriteShard(directory, ShardNameFor(next, next, 0),
                   std::vector<uint8_t>(templates.begin() + long(start * kShardTemplateSize),
                                        templates.begin() + long(stop * kShardTemplateSize)),
                   std::vector<std::string>(identifiers.begin() + long(start),
                                            identifiers.begin() + long(stop))));
    ++next;
  }
  return written;
}

namespace {

// Where each identifier of the gallery lies: shard and position.
std::map<std::string, std::pair<size_t, size_t>> Locations(const GalleryContents& contents) {
  // emplace keeps the first place found when an identifier occurs more than once.
  std::map<std::string, std::pair<size_t, size_t>> where;
  for (size_t s = 0; s < contents.shards.size(); ++s)
    for (size_t p = 0; p < contents.shards[s].entries.size(); ++p)
      where.emplace(contents.shards[s].entries[p].identifier, std::make_pair(s, p));
  return where;
}

}  // namespace

GalleryUpdate RemoveFromGallery(const fs::path& directory,
                                const std::vector<std::string>& identifiers) {
  if (!fs::is_directory(directory))
    throw std::runtime_error("no gallery directory " + directory.string());
  const UpdateLock lock(directory);
  const GalleryContents contents = OpenForUpdate(directory);
  const auto where = Locations(contents);
  // Grouped by shard so that each is rewritten once; the set swallows an identifier given twice.
  std::map<size_t, std::set<size_t>> gone;  // shard -> positions removed
  for (const std::string& id : identifiers) {
    const auto it = where.find(id);
    if (it == where.end())
      throw std::invalid_argument("identifier '" + id + "' is not in the gallery");
    gone[it->second.first].insert(it->second.second);
  }
  // Tested for all shards before the first rewrite, as Supersede would otherwise throw with some
  // of them already changed.
  for (const auto& [s, positions] : gone)
    if (!ParseShardName(contents.shards[s].name).numbered)
      throw std::invalid_argument("shard " + contents.shards[s].name +
                                  " has no number (shard-NNNNNN) and cannot be updated");
  // One generation serves the whole update, because the shards written cover different numbers.
  const uint32_t generation = ListSidecars(directory).nextGeneration;
  GalleryUpdate update;
  for (const auto& [s, positions] : gone) {
    const ShardIndex& shard = contents.shards[s];
    const std::vector<uint8_t> old = LoadShardTemplates(shard);
    std::vector<uint8_t> kept;
    std::vector<std::string> ids;
    for (size_t p = 0; p < shard.entries.size(); ++p) {
      // Templates and identifiers are skipped together, which keeps the two lists in step.
      if (positions.count(p)) continue;
      kept.insert(kept.end(), old.begin() + long(p * kShardTemplateSize),
                  old.begin() + long((p + 1) * kShardTemplateSize));
      ids.push_back(shard.entries[p].identifier);
    }
    // A shard that loses all its entries is still written, empty, because its name must retire the
    // old one. CompactGallery drops it later.
    update.written.push_back(Supersede(directory, {&shard}, generation, kept, ids));
    update.retired.push_back(shard.name);
  }
  return update;
}

GalleryUpdate ReplaceInGallery(const fs::path& directory, const std::string& identifier,
                               const std::vector<uint8_t>& scrambled) {
  if (scrambled.size() != size_t(kShardTemplateSize))
    throw std::invalid_argument("a template has 480 bytes, not " +
                                std::to_string(scrambled.size()));
  if (!fs::is_directory(directory))
    throw std::runtime_error("no gallery directory " + directory.string());
  const UpdateLock lock(directory);
  const GalleryContents contents = OpenForUpdate(directory);
  const auto where = Locations(contents);
  const auto it = where.find(identifier);
  if (it == where.end())
    throw std::invalid_argument("identifier '" + identifier + "' is not in the gallery");
  const ShardIndex& shard = contents.shards[it->second.first];
  std::vector<uint8_t> templates = LoadShardTemplates(shard);
  // Overwritten in place, so the identifier keeps its position; WriteShard derives the key and
  // category anew from the new template.
  std::copy(scrambled.begin(), scrambled.end(),
            templates.begin() + long(it->second.second * kShardTemplateSize));
  GalleryUpdate update;
  update.written.push_back(Supersede(directory, {&shard}, ListSidecars(directory).nextGeneration,
                                     templates, Identifiers(shard)));
  update.retired.push_back(shard.name);
  return update;
}

GalleryUpdate CompactGallery(const fs::path& directory, int shardSize) {
  if (shardSize <= 0) throw std::invalid_argument("shard size must be positive");
  if (!fs::is_directory(directory))
    throw std::runtime_error("no gallery directory " + directory.string());
  const UpdateLock lock(directory);
  const GalleryContents contents = OpenForUpdate(directory);  // retired files deleted
  const uint32_t generation = ListSidecars(directory).nextGeneration;
  GalleryUpdate update;
  // Runs of numbered neighbours that fit one shard.
  std::vector<std::vector<const ShardIndex*>> runs;
  size_t inRun = 0;
  for (const ShardIndex& shard : contents.shards) {
    if (!ParseShardName(shard.name).numbered) {  // stands alone, left as it is
      // The empty run ends the one before, so shards on either side of an unnumbered one are not
      // merged. The next numbered shard may fill it.
      runs.emplace_back();
      inRun = 0;
      continue;
    }
    // With a shard size of 1000, shards of 600, 300 and 200 form runs of 900 and 200, as 1100
    // would be too many. A shard above the size gets a run to itself.
    if (runs.empty() || inRun + shard.entries.size() > size_t(shardSize)) {
      runs.emplace_back();
      inRun = 0;
    }
    runs.back().push_back(&shard);
    inRun += shard.entries.size();
  }
  for (const auto& run : runs) {
    // A run can stay empty after an unnumbered shard.
    if (run.empty()) continue;
    size_t count = 0;
    for (const ShardIndex* shard : run) count += shard->entries.size();
    // A lone shard with entries would gain nothing from a rewrite; a lone empty one goes on to be
    // dropped.
    if (run.size() == 1 && count > 0) continue;
    for (const ShardIndex* shard : run) update.retired.push_back(shard->name);
    if (count == 0) {
      // Empty shards retire nothing any more (retired files are gone): drop them.
      for (const ShardIndex* shard : run) {
        RemoveFile(shard->SidecarPath());
        RemoveFile(shard->TemplatesPath());
      }
      SyncDirectory(directory);
      continue;
    }
    std::vector<uint8_t> templates;
    std::vector<std::string> ids;
    for (const ShardIndex* shard : run) {
      // Loading verifies the checksums and keys, so damaged templates stop the merge before its
      // files are deleted.
      const std::vector<uint8_t> t = LoadShardTemplates(*shard);
      templates.insert(templates.end(), t.begin(), t.end());
      const std::vector<std::string> more = Identifiers(*shard);
      // Appended shard by shard in the same order as the templates, so the positions still match.
      ids.insert(ids.end(), more.begin(), more.end());
    }
    update.written.push_back(Supersede(directory, run, generation, templates, ids));
  }
  return update;
}

std::vector<ShardFault> VerifyGallery(const fs::path& directory) {
  const GalleryContents contents = OpenGallery(directory);
  std::vector<ShardFault> faults = contents.faults;
  for (const ShardIndex& shard : contents.shards) {
    try {
      // The result is thrown away; the call is made for the checks it runs.
      LoadShardTemplates(shard);
    } catch (const ShardError& e) {
      faults.push_back({e.shard(), e.reason()});
    }
  }
  for (const std::string& name : contents.retired)
    faults.push_back(
        {name, "retired shard left by an interrupted update (gallery compact deletes it)"});
  const SidecarNames names = ListSidecars(directory);
  // Built from all sidecars, live and retired, so the templates of a retired shard are not
  // reported a second time.
  const std::set<std::string> listed(names.all.begin(), names.all.end());
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    leftovers.push_back(entry.path());
  // Sorted so that the same directory gives the same report each time.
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
      // The first shard that holds an identifier stays in the map, so one found three times gives
      // two faults that both name that shard.
      auto [it, fresh] = seen.emplace(e.identifier, shard.name);
      if (!fresh)
        faults.push_back({shard.name, "identifier '" + e.identifier + "' also in shard " +
                                          (it->second == shard.name ? "itself" : it->second)});
    }
  return faults;
}

}  // namespace zentrova_tools
