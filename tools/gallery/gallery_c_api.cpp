/*
 * Wraps the gallery functions in C calls that take plain pointers and answer with JSON text. Each
 * call on a gallery passes a lambda to Answer, which runs it on the directory and turns its
 * result, or the exception it threw, into one allocated string. Pointers and JSON arguments are
 * converted inside that lambda, so a bad one becomes an error answer and no such exception crosses
 * the C boundary. No state is kept here between calls.
 */
#include "gallery_c_api.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "gallery_shard.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace zentrova_tools;

// Allocates with malloc because ZentrovaGalleryFree releases with free; returns null if that
// fails. Bytes that are not valid UTF-8, as a file name may contain, are replaced in the output:
// the default handler would throw, even from within Answer's catch blocks.
char* Text(const json& value) {
  const std::string dumped = value.dump(-1, ' ', false, json::error_handler_t::replace);
  char* out = static_cast<char*>(std::malloc(dumped.size() + 1));
  if (out != nullptr) std::memcpy(out, dumped.c_str(), dumped.size() + 1);
  return out;
}

json Error(const char* kind, const std::string& message) {
  return {{"error", kind}, {"message", message}};
}

// Runs one call, turning every failure into its JSON error.
template <typename Call>
char* Answer(const char* directory, Call call) {
  try {
    if (directory == nullptr) return Text(Error("invalid", "no gallery directory given"));
    return Text(call(fs::path(directory)));
  } catch (const ShardError& e) {
    json out = Error("shard", e.what());
    out["shard"] = e.shard();
    out["reason"] = e.reason();
    return Text(out);
  } catch (const std::invalid_argument& e) {
    return Text(Error("invalid", e.what()));
  } catch (const json::exception& e) {
    // Strings gets here with text that is not JSON, and also with [1], which parses but cannot
    // convert to strings.
    return Text(Error("invalid", std::string("identifiers: ") + e.what()));
  } catch (const std::exception& e) {
    // The directory is looked at only after the failure, to tell "missing" from "io"; the
    // error_code overload keeps this check from throwing on a file system error.
    std::error_code ec;
    const bool missing = !fs::is_directory(directory, ec);
    return Text(Error(missing ? "missing" : "io", e.what()));
  }
}

// Copies count templates of kShardTemplateSize bytes each, so a count of 3 reads 3 *
// kShardTemplateSize bytes. A null pointer is accepted only with count 0, which gives an empty
// vector.
std::vector<uint8_t> Templates(const uint8_t* templates, int64_t count) {
  if (count < 0) throw std::invalid_argument("negative template count");
  if (count > 0 && templates == nullptr) throw std::invalid_argument("no templates given");
  return std::vector<uint8_t>(templates, templates + size_t(count) * kShardTemplateSize);
}

std::vector<std::string> Strings(const char* text) {
  if (text == nullptr) throw std::invalid_argument("no identifiers given");
  return json::parse(text).get<std::vector<std::string>>();
}

json Faults(const std::vector<ShardFault>& faults) {
  // Starting as an array makes an empty list print as [] and not as null.
  json out = json::array();
  for (const ShardFault& f : faults) out.push_back({{"shard", f.shard}, {"reason", f.reason}});
  return out;
}

json Shard(const ShardIndex& s) {
  return {{"name", s.name},
          {"count", s.count},
          {"templates_crc", s.templatesCrc},
          {"entries_crc", s.entriesCrc},
          {"entries_length", s.entriesLength}};
}

json Update(const GalleryUpdate& update) {
  json written = json::array();
  for (const ShardIndex& s : update.written) written.push_back(Shard(s));
  return {{"written", written}, {"retired", update.retired}};
}

}  // namespace

extern "C" {

char* ZentrovaGalleryOpen(const char* directory) {
  return Answer(directory, [](const fs::path& dir) {
    const GalleryContents contents = OpenGallery(dir, false);
    json shards = json::array();
    for (const ShardIndex& s : contents.shards) {
      json shard = Shard(s);
      shard["histogram"] = s.histogram;
      shards.push_back(shard);
    }
    return json{
        {"shards", shards}, {"faults", Faults(contents.faults)}, {"retired", contents.retired}};
  });
}

char* ZentrovaGalleryEntries(const char* directory, const char* name, int16_t* keys,
                             int16_t* categories, int64_t capacity, int32_t identifiers) {
  return Answer(directory, [&](const fs::path& dir) {
    if (name == nullptr) throw std::invalid_argument("no shard name given");
    const ShardIndex index = ReadShardIndex(dir, name);
    // With both arrays null the capacity is not checked, so a caller can ask for the count first
    // and allocate after. Otherwise a short buffer fails before any entry is written: 100 entries
    // with capacity 99 is an invalid argument.
    if (int64_t(index.entries.size()) > capacity && (keys != nullptr || categories != nullptr))
      throw std::invalid_argument("shard " + index.name + " holds " +
                                  std::to_string(index.entries.size()) + " entries, room for " +
                                  std::to_string(capacity));
    json ids = json::array();
    for (size_t i = 0; i < index.entries.size(); ++i) {
      if (keys != nullptr) keys[i] = index.entries[i].key;
      if (categories != nullptr) categories[i] = index.entries[i].category;
      if (identifiers != 0) ids.push_back(index.entries[i].identifier);
    }
    json out = {{"count", index.entries.size()},
                {"templates_crc", index.templatesCrc},
                {"entries_crc", index.entriesCrc}};
    if (identifiers != 0) out["identifiers"] = std::move(ids);
    return out;
  });
}

char* ZentrovaGalleryLoad(const char* directory, const char* name, uint32_t templates_crc,
                          uint32_t entries_crc, uint8_t* out, int64_t capacity) {
  return Answer(directory, [&](const fs::path& dir) {
    if (name == nullptr || out == nullptr) throw std::invalid_argument("no shard or buffer given");
    const ShardIndex index = ReadShardIndex(dir, name);
    // Both checksums must equal those the caller read earlier; a shard rewritten in between could
    // otherwise yield templates that do not line up with the keys and identifiers the caller
    // already holds.
    if (index.templatesCrc != templates_crc || index.entriesCrc != entries_crc)
      throw ShardError(name, "sidecar changed since the gallery was opened");
    if (int64_t(index.entries.size()) > capacity)
      throw std::invalid_argument("shard " + index.name + " holds " +
                                  std::to_string(index.entries.size()) + " templates, room for " +
                                  std::to_string(capacity));
    const std::vector<uint8_t> templates = LoadShardTemplates(index);
    std::memcpy(out, templates.data(), templates.size());
    return json{{"count", index.entries.size()}};
  });
}

char* ZentrovaGalleryWriteShard(const char* directory, const char* name, const uint8_t* templates,
                                int64_t count, const char* identifiers) {
  return Answer(directory, [&](const fs::path& dir) {
    if (name == nullptr || *name == '\0') throw std::invalid_argument("no shard name given");
    // Templates and Strings both finish before WriteShard starts, so a null pointer or malformed
    // JSON writes nothing.
    return Shard(WriteShard(dir, name, Templates(templates, count), Strings(identifiers)));
  });
}

char* ZentrovaGalleryAdd(const char* directory, const uint8_t* templates, int64_t count,
                         const char* identifiers, int32_t shard_size) {
  return Answer(directory, [&](const fs::path& dir) {
    // AddToGallery returns only the written shards; retired keeps its initial value, and the
    // answer has the same shape as for the other updates.
    GalleryUpdate update;
    update.written =
        AddToGallery(dir, Templates(templates, count), Strings(identifiers), shard_size);
    return Update(update);
  });
}

char* ZentrovaGalleryRemove(const char* directory, const char* identifiers) {
  return Answer(directory, [&](const fs::path& dir) {
    return Update(RemoveFromGallery(dir, Strings(identifiers)));
  });
}

char* ZentrovaGalleryReplace(const char* directory, const char* identifier,
                             const uint8_t* scrambled) {
  return Answer(directory, [&](const fs::path& dir) {
    if (identifier == nullptr) throw std::invalid_argument("no identifier given");
    // Count 1 makes Templates read exactly one template and refuse a null pointer.
    return Update(ReplaceInGallery(dir, identifier, Templates(scrambled, 1)));
  });
}

char* ZentrovaGalleryCompact(const char* directory, int32_t shard_size) {
  return Answer(directory,
                [&](const fs::path& dir) { return Update(CompactGallery(dir, shard_size)); });
}

char* ZentrovaGalleryVerify(const char* directory) {
  return Answer(directory, [](const fs::path& dir) {
    // Answer looks at the directory again after this throw and so reports "missing".
    if (!fs::is_directory(dir)) throw std::runtime_error("no gallery directory " + dir.string());
    return json{{"faults", Faults(VerifyGallery(dir))}};
  });
}

void ZentrovaGalleryFree(char* text) {
  // A null from a failed allocation may be passed too, since free ignores it.
  std::free(text);
}

}  // extern "C"
