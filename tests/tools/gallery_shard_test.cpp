// Gallery shards on disk as the command-line program writes and reads them.
#include "gallery_shard.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "sample_template_fixtures.h"
#include "zentrova/zentrova.h"

namespace {

namespace fs = std::filesystem;
using zentrova_tools::AddToGallery;
using zentrova_tools::OpenGallery;
using zentrova_tools::ShardError;
using zentrova_tools::VerifyGallery;

// Each test builds a gallery in a scratch directory from the sample templates, damages or updates
// its files, and compares what OpenGallery, VerifyGallery and LoadShardTemplates then report. The
// fixture holds the samples as one run of 480-byte templates with their identifiers in the same
// order, so entry i owns bytes 480 * i onwards. The early tests go through AddToGallery. The field
// table at the end bypasses it and writes a shard pair by hand, so that a wrong field can sit
// under correct checksums.
class GalleryShard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("zentrova-gallery-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run can leave a directory behind and its process id can come round again, so the
    // test starts by clearing the path.
    fs::remove_all(dir_);
    for (const auto& sample : zentrova_test::kSampleTemplates) {
      templates_.insert(templates_.end(), sample.scrambled.begin(), sample.scrambled.end());
      ids_.push_back(sample.name);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::vector<uint8_t> Read(const fs::path& p) {
    // A file that cannot be opened reads as an empty vector, so a missing file shows up as a
    // failed comparison and not as an exception.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // Opening truncates, so the bytes replace the whole file. The temporary stream is closed at
    // the end of the statement, and the file is complete on return.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path dir_;
  std::vector<uint8_t> templates_;
  std::vector<std::string> ids_;
};

// Appends the low bytes of v, lowest first: PutLe(out, 480, 2) adds E0 01. Higher bytes are
// dropped, so -1 cast to uint32_t becomes FF FF in two bytes. The count must stay at most 4, since
// a shift by 32 or more is undefined for this type.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

TEST_F(GalleryShard, RoundTripInShardsOfTheGivenSize) {
  // Nine samples at four to a shard give shards of 4, 4 and 1, so the last shard is only partly
  // filled.
  AddToGallery(dir_, templates_, ids_, 4);
  const auto contents = OpenGallery(dir_);
  ASSERT_EQ(contents.shards.size(), 3u);
  EXPECT_TRUE(contents.faults.empty());
  EXPECT_EQ(contents.Count(), ids_.size());
  std::vector<uint8_t> back;
  std::vector<std::string> names;
  // Joining the shards in the order listed checks that neither templates nor identifiers are lost,
  // repeated or reordered where one shard ends and the next begins.
  for (const auto& shard : contents.shards) {
    const auto t = zentrova_tools::LoadShardTemplates(shard);
    back.insert(back.end(), t.begin(), t.end());
    for (const auto& e : shard.entries) names.push_back(e.identifier);
  }
  EXPECT_EQ(back, templates_);
  EXPECT_EQ(names, ids_);
  EXPECT_EQ(contents.shards[2].name, "shard-000002");
  EXPECT_TRUE(VerifyGallery(dir_).empty());
}

TEST_F(GalleryShard, FilesFollowTheDocumentedLayout) {
  const std::vector<uint8_t> one(templates_.begin(), templates_.begin() + 480);
  AddToGallery(dir_, one, {"ab"});
  std::vector<uint8_t> clear = one;
  // Encoder undoes the scrambling here, because the key and category can only be read from the
  // clear template. The checksum and the templates file below use the scrambled bytes in one.
  Encoder(clear.data(), 480);
  // One entry is key, category and identifier length, two bytes each, then the identifier without
  // a terminator: 2 + 2 + 2 + 2 = 8 bytes for "ab".
  std::vector<uint8_t> entries(clear.begin() + 2, clear.begin() + 6);  // key, category
  PutLe(entries, 2, 2);
  entries.push_back('a');
  entries.push_back('b');
  for (const char* kind : {"ZNTVGTPL", "ZNTVGIDX"}) {
    // Both files carry the same header fields, both body checksums included. Only the magic
    // differs, and with it the header's own checksum.
    std::vector<uint8_t> expected(kind, kind + 8);
    PutLe(expected, 1, 2);
    PutLe(expected, 480, 2);
    PutLe(expected, 1, 4);
    PutLe(expected, uint32_t(crc32(0, one.data(), 480)), 4);
    PutLe(expected, uint32_t(crc32(0, entries.data(), uInt(entries.size()))), 4);
    PutLe(expected, uint32_t(entries.size()), 4);
    // The fields so far take 8 + 2 + 2 + 4 + 4 + 4 + 4 = 28 bytes. Their checksum fills the last
    // four of the 32-byte header and does not cover itself.
    PutLe(expected, uint32_t(crc32(0, expected.data(), 28)), 4);
    const bool sidecar = kind[7] == 'X';
    const auto& body = sidecar ? entries : one;
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(Read(dir_ / (sidecar ? "shard-000000.zgi" : "shard-000000.zgt")), expected) << kind;
  }
}

TEST_F(GalleryShard, RefusalsWriteNothing) {
  // This entry supplies the identifier for the "already in the gallery" case and the two files
  // that the count after each refusal expects.
  AddToGallery(dir_, std::vector<uint8_t>(templates_.begin(), templates_.begin() + 480), {"first"});
  std::vector<uint8_t> badKey(templates_.begin(), templates_.begin() + 960);
  // The key lies in the clear form of the second template, so that template is unscrambled,
  // changed and scrambled again. The first stays valid, which puts the fault after an acceptable
  // entry.
  Encoder(badKey.data() + 480, 480);
  badKey[480 + 2] = 0x00;  // key 256
  badKey[480 + 3] = 0x01;
  Encoder(badKey.data() + 480, 480);
  const std::vector<uint8_t> two(templates_.begin(), templates_.begin() + 960);
  // The text in what must occur in the exception's message, so a refusal for some other reason
  // fails the case.
  struct Case {
    const char* what;
    std::vector<uint8_t> templates;
    std::vector<std::string> ids;
  } cases[] = {
      {"outside 0..255", badKey, {"x", "y"}},          {"repeat", two, {"x", "x"}},
      {"already in the gallery", two, {"x", "first"}}, {"empty identifier", two, {"x", ""}},
      {"not UTF-8", two, {"x", "\xC0\xAF"}},           {"identifiers", two, {"x"}},
  };
  for (const Case& c : cases) {
    try {
      AddToGallery(dir_, c.templates, c.ids);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
    // The two files are the first entry's templates and sidecar. A new shard or a temporary file
    // left by a refused call would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << c.what;
  }
}

TEST_F(GalleryShard, DamageIsNamedAndTheOtherShardsStillRead) {
  // The offset is the byte to flip a bit in or, with truncate, the new length of the file. Bodies
  // start at 32, so 32 + 700 lies in the second template, and 14 lies in the header's entry count
  // at bytes 12 to 15.
  struct Case {
    const char* file;
    size_t offset;
    bool truncate;
    const char* reason;
  } cases[] = {
      {"shard-000001.zgt", 32 + 700, false, "templates checksum mismatch"},
      {"shard-000001.zgt", 32 + 480, true, "templates file has"},
      {"shard-000001.zgt", 14, false, "header checksum mismatch"},
      {"shard-000001.zgi", 32 + 3, false, "sidecar checksum mismatch"},
      {"shard-000001.zgi", 0, false, "not a gallery shard file"},
      {"shard-000001.zgi", 20, true, "shorter than its header"},
  };
  for (const Case& c : cases) {
    // The gallery is rebuilt for each case, so exactly one file is damaged and a single fault is
    // the right answer.
    fs::remove_all(dir_);
    AddToGallery(dir_, templates_, ids_, 3);
    std::vector<uint8_t> bytes = Read(dir_ / c.file);
    if (c.truncate)
      bytes.resize(c.offset);
    else
      bytes[c.offset] ^= 0x20;
    Write(dir_ / c.file, bytes);
    const auto faults = VerifyGallery(dir_);
    ASSERT_EQ(faults.size(), 1u) << c.reason;
    EXPECT_EQ(faults[0].shard, "shard-000001");
    EXPECT_NE(faults[0].reason.find(c.reason), std::string::npos) << faults[0].reason;
    // The last shard is taken with back(), which finds it whether or not the damaged shard before
    // it is still listed. Its three templates must come back unchanged.
    const auto contents = OpenGallery(dir_);
    EXPECT_EQ(zentrova_tools::LoadShardTemplates(contents.shards.back()),
              std::vector<uint8_t>(templates_.end() - 3 * 480, templates_.end()));
  }
}

TEST_F(GalleryShard, FilesOfDifferentShardsDoNotPair) {
  AddToGallery(dir_, templates_, ids_, 3);
  // The rename replaces the second shard's templates with the first's. Each file is still intact
  // by its own checksums and both shards hold three entries, so only comparing the two headers'
  // checksums can tell them apart.
  fs::rename(dir_ / "shard-000000.zgt", dir_ / "shard-000001.zgt");
  const auto contents = OpenGallery(dir_);
  try {
    zentrova_tools::LoadShardTemplates(contents.shards[1]);
    ADD_FAILURE() << "templates of another shard accepted";
  } catch (const ShardError& e) {
    EXPECT_EQ(e.shard(), "shard-000001");
    EXPECT_EQ(e.reason(), "templates file and sidecar belong to different shards");
  }
}

TEST_F(GalleryShard, LeftoversOfAnInterruptedWriteAreIgnoredAndReported) {
  AddToGallery(dir_, templates_, ids_, 5);
  // Five to a shard gives shards of 5 and 4. Without its sidecar the second no longer counts as an
  // entry source, so reading finds 5 entries and no fault, while VerifyGallery names both
  // leftovers.
  fs::remove(dir_ / "shard-000001.zgi");
  Write(dir_ / "shard-000002.zgt.tmp", {1, 2, 3});
  const auto contents = OpenGallery(dir_);
  EXPECT_EQ(contents.Count(), 5u);
  EXPECT_TRUE(contents.faults.empty());
  const auto faults = VerifyGallery(dir_);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].shard, "shard-000001");
  EXPECT_EQ(faults[1].shard, "shard-000002.zgt.tmp");
}

// Lists identifiers in reading order across shards, so a comparison checks order as well as
// membership, wherever the shard boundaries fall.
std::vector<std::string> Identifiers(const zentrova_tools::GalleryContents& contents) {
  std::vector<std::string> out;
  for (const auto& shard : contents.shards)
    for (const auto& e : shard.entries) out.push_back(e.identifier);
  return out;
}

TEST_F(GalleryShard, UpdatesRetireTheShardsTheyRewriteByGeneration) {
  AddToGallery(dir_, templates_, ids_, 3);
  // Entries 1 and 4 lie in the first and second shards of three. Those two are rewritten under
  // names that give the range of shard numbers replaced and a generation, and the untouched third
  // keeps its plain name.
  zentrova_tools::RemoveFromGallery(dir_, {ids_[1], ids_[4]});
  auto contents = OpenGallery(dir_);
  ASSERT_EQ(contents.shards.size(), 3u);
  EXPECT_EQ(contents.shards[0].name, "shard-000000-000000-g000001");
  EXPECT_EQ(contents.shards[1].name, "shard-000001-000001-g000001");
  EXPECT_EQ(contents.shards[2].name, "shard-000002");
  std::vector<std::string> kept = ids_;
  // The higher index goes first, since erasing entry 1 first would shift entry 4 down to 3.
  kept.erase(kept.begin() + 4);
  kept.erase(kept.begin() + 1);
  EXPECT_EQ(Identifiers(contents), kept);

  // A shard of an earlier generation left on disk (an update killed before
  // it deleted it) is not read, is reported, and goes with the next update.
  zentrova_tools::WriteShard(
      dir_, "shard-000001",
      std::vector<uint8_t>(templates_.begin() + 3 * 480, templates_.begin() + 6 * 480),
      {ids_[3], ids_[4], ids_[5]});
  // The old shard still holds ids_[4], which was removed. Reading it would bring that entry back
  // and repeat its two neighbours.
  contents = OpenGallery(dir_);
  EXPECT_EQ(Identifiers(contents), kept);
  EXPECT_EQ(contents.retired, std::vector<std::string>{"shard-000001"});
  const auto faults = VerifyGallery(dir_);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].shard, "shard-000001");

  // Merging retires the whole range at once, in order.
  const auto merged = zentrova_tools::CompactGallery(dir_, 100);
  // The limit of 100 exceeds the seven entries left, so one shard covers numbers 0 to 2, one
  // generation above the highest present.
  contents = OpenGallery(dir_);
  ASSERT_EQ(contents.shards.size(), 1u);
  EXPECT_EQ(contents.shards[0].name, "shard-000000-000002-g000002");
  EXPECT_EQ(Identifiers(contents), kept);
  EXPECT_TRUE(contents.retired.empty());
  EXPECT_TRUE(VerifyGallery(dir_).empty());
  // Only the merged pair remains, so compaction also deleted the leftover shard written above.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  // Identifiers stay unique: a new entry continues after the merged range.
  EXPECT_THROW(
      AddToGallery(dir_, std::vector<uint8_t>(templates_.begin(), templates_.begin() + 480),
                   {ids_[0]}),
      std::invalid_argument);
  // ids_[1] was removed earlier and is free to use again, unlike ids_[0]. The new shard is
  // numbered 3, after the end of the merged range, although only one shard is on disk.
  AddToGallery(dir_, std::vector<uint8_t>(templates_.begin(), templates_.begin() + 480), {ids_[1]});
  EXPECT_EQ(OpenGallery(dir_).shards.back().name, "shard-000003");
}

}  // namespace

namespace {

// ---- Field table ----------------------------------------------------------------
// A shard pair written field by field, with every checksum made right, so
// that each case reaches the check of the one field it changes.
struct ShardFields {
  uint16_t version = 1;
  uint16_t template_size = 480;
  int64_t count_change = 0;           // added to the entry count in both headers
  int64_t entries_length_change = 0;  // added to the entries' length in the sidecar header
  // Key and category are plain ints so that a case can hold values outside the valid range, such
  // as 256 or -1. Each is written as two bytes.
  std::vector<std::tuple<int, int, std::string>> entries;  // key, category, identifier
  int64_t template_bytes_change = 0;                       // added to the templates' bytes
};

// Builds the 32-byte header from the values given without checking them, and computes the last
// checksum over whatever was written, so a wrong field is not masked by a checksum mismatch.
std::vector<uint8_t> Header(const char* magic, const ShardFields& f, uint32_t count,
                            uint32_t templates_crc, uint32_t entries_crc, uint32_t entries_length) {
  std::vector<uint8_t> h(magic, magic + 8);
  PutLe(h, f.version, 2);
  PutLe(h, f.template_size, 2);
  PutLe(h, count, 4);
  PutLe(h, templates_crc, 4);
  PutLe(h, entries_crc, 4);
  PutLe(h, entries_length, 4);
  PutLe(h, uint32_t(crc32(0, h.data(), 28)), 4);
  return h;
}

void WriteShardFiles(const fs::path& dir, const ShardFields& f, std::vector<uint8_t> templates) {
  std::vector<uint8_t> entries;
  for (const auto& [key, category, id] : f.entries) {
    PutLe(entries, uint32_t(key), 2);
    PutLe(entries, uint32_t(category), 2);
    PutLe(entries, uint32_t(id.size()), 2);
    entries.insert(entries.end(), id.begin(), id.end());
  }
  // The size changes before the checksums are taken, so an added zero byte is covered and only the
  // length check can object. The sum is signed to allow a negative change.
  templates.resize(size_t(int64_t(templates.size()) + f.template_bytes_change), 0);
  const uint32_t count = uint32_t(int64_t(f.entries.size()) + f.count_change);
  const uint32_t templates_crc = uint32_t(crc32(0, templates.data(), uInt(templates.size())));
  const uint32_t entries_crc = uint32_t(crc32(0, entries.data(), uInt(entries.size())));
  const uint32_t length = uint32_t(entries.size());
  std::vector<uint8_t> zgt = Header("ZNTVGTPL", f, count, templates_crc, entries_crc, length);
  zgt.insert(zgt.end(), templates.begin(), templates.end());
  // Only the sidecar's header gets the altered length, whereas the altered count goes into both.
  std::vector<uint8_t> zgi = Header("ZNTVGIDX", f, count, templates_crc, entries_crc,
                                    uint32_t(int64_t(length) + f.entries_length_change));
  zgi.insert(zgi.end(), entries.begin(), entries.end());
  fs::create_directories(dir);
  for (const auto& [name, bytes] : {std::pair{"shard-000000.zgt", zgt}, {"shard-000000.zgi", zgi}})
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What reading the shard pair gives: "" when both files read, else the reason.
std::string ShardReadFault(const fs::path& dir) {
  try {
    // The sidecar is read first, so a fault in it is the one returned and the templates file is
    // then not opened by this function.
    const zentrova_tools::ShardIndex index = zentrova_tools::ReadShardIndex(dir, "shard-000000");
    zentrova_tools::LoadShardTemplates(index);
  } catch (const ShardError& error) {
    return error.reason();
  }
  return "";
}

TEST_F(GalleryShard, EachFieldJustInsideReadsAndJustOutsideIsNamed) {
  const std::vector<uint8_t> two(templates_.begin(), templates_.begin() + 2 * 480);
  const zentrova_tools::ShardEntry k0 = zentrova_tools::OrderingKeys(two.data());
  const zentrova_tools::ShardEntry k1 = zentrova_tools::OrderingKeys(two.data() + 480);
  // Each entry takes 2 + 2 + 2 + 1 = 7 bytes, 14 in all. A count one too low therefore leaves 7
  // bytes over, and one too high runs out at entry 2, counting from 0.
  const ShardFields good{1, 480, 0, 0, {{k0.key, k0.category, "a"}, {k1.key, k1.category, "b"}}, 0};
  // Edits a copy of good, so each case differs from a readable pair only in the field it names.
  auto changed = [&](auto edit) {
    ShardFields f = good;
    edit(f);
    return f;
  };
  struct Case {
    const char* field;
    ShardFields inside, outside;
    const char* reason;
  };
  const Case cases[] = {
      {"version", good, changed([](ShardFields& f) { f.version = 2; }), "format version 2"},
      {"version (below)", good, changed([](ShardFields& f) { f.version = 0; }), "format version 0"},
      {"template size", good, changed([](ShardFields& f) { f.template_size = 481; }),
       "template size 481"},
      {"entries' length", good, changed([](ShardFields& f) { f.entries_length_change = 1; }),
       "sidecar holds 14 bytes of entries, its header says 15"},
      {"entry count", good, changed([](ShardFields& f) { f.count_change = 1; }),
       "sidecar ends inside entry 2"},
      {"entry count (below)", good, changed([](ShardFields& f) { f.count_change = -1; }),
       "7 bytes past the last entry"},
      {"key", changed([](ShardFields& f) { std::get<0>(f.entries[1]) = 255; }),
       changed([](ShardFields& f) { std::get<0>(f.entries[1]) = 256; }), "has key 256"},
      {"key (below)", changed([](ShardFields& f) { std::get<0>(f.entries[1]) = 0; }),
       changed([](ShardFields& f) { std::get<0>(f.entries[1]) = -1; }), "has key -1"},
      {"category", changed([](ShardFields& f) { std::get<1>(f.entries[1]) = 2; }),
       changed([](ShardFields& f) { std::get<1>(f.entries[1]) = 3; }), "and category 3"},
      {"identifier length", changed([](ShardFields& f) { std::get<2>(f.entries[1]) = "b"; }),
       changed([](ShardFields& f) { std::get<2>(f.entries[1]) = ""; }), "empty identifier"},
      {"identifier bytes", changed([](ShardFields& f) { std::get<2>(f.entries[1]) = "\x7F"; }),
       changed([](ShardFields& f) { std::get<2>(f.entries[1]) = "\x80"; }), "is not UTF-8"},
      {"templates' bytes", good, changed([](ShardFields& f) { f.template_bytes_change = 1; }),
       "templates file has 993 bytes, 2 templates need 992"},
  };
  for (const Case& c : cases) {
    for (bool outside : {false, true}) {
      fs::remove_all(dir_);
      WriteShardFiles(dir_, outside ? c.outside : c.inside, two);
      const std::string fault = ShardReadFault(dir_);
      // The keys of a changed entry no longer agree with its template: the
      // sidecar itself still reads.
      const auto& [key, category, id] = c.inside.entries[1];
      // Compared with the template's real keys because an inside value may happen to equal them,
      // and then the pair must read without a fault.
      const bool keys_changed = !outside && (key != k1.key || category != k1.category);
      const std::string expected = outside        ? c.reason
                                   : keys_changed ? "sidecar keys disagree with the templates"
                                                  : "";
      // The empty case needs its own comparison: find("") succeeds in any string, so the search
      // below would accept every fault.
      if (expected.empty()) {
        EXPECT_EQ(fault, "") << c.field;
      } else {
        EXPECT_NE(fault.find(expected), std::string::npos) << c.field << ": " << fault;
      }
      // Reading and verifying write nothing.
      const std::vector<uint8_t> before = Read(dir_ / "shard-000000.zgi");
      VerifyGallery(dir_);
      EXPECT_EQ(Read(dir_ / "shard-000000.zgi"), before);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    }
  }
}

}  // namespace
