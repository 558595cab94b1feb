// Fuzz targets over the command-line program's readers: image files and the
// fit, gallery shard pairs, template and record files. They read files, so
// each writes its input under a folder of the process's own first. They run
// under libFuzzer (the ZENTROVA_FUZZ build) and, on their corpora, in the
// tools' tests.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../fuzz_targets.h"

namespace zentrova_fuzz {

// An image file of any format the command line reads, decoded and fitted.
int FuzzDecodeImage(const uint8_t* data, size_t size);
// A gallery shard pair (templates and sidecar) with its checksums made right.
int FuzzGalleryShard(const uint8_t* data, size_t size);
// A template file or an exchange record file, as the commands read them.
int FuzzCliFiles(const uint8_t* data, size_t size);

// A folder under TMPDIR (or /tmp) for this process alone, removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/zentrova-fuzz-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) std::abort();
    static const std::string removed = name;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    return std::filesystem::path(name);
  }();
  return folder;
}

// Writes bytes to a file of the scratch folder and returns its path.
inline std::string ScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = ScratchFolder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path.string();
}

}  // namespace zentrova_fuzz
