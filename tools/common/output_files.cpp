/*
 * Writes each output under a temporary name and renames it over the target once the writer reports
 * success. WriteThroughTemporary holds the checks, cleanup and errors, while the file writers only
 * supply a callback that fills the temporary. They need an existing folder, which
 * PrepareOutputDirectory can make beforehand.
 */
#include "output_files.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "temporary_files.h"
#include "tool_error.h"

namespace zentrova_tools {

namespace fs = std::filesystem;

namespace {

// For out/a.png in process 41 the first name is out/.a.png.part-41-0. The process id separates
// processes, the atomic counter threads and repeated calls. Staying in the target's folder keeps
// the later rename within one directory.
std::string TemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return (folder / (std::string(".") + target.filename().string() + ".part-" +
                    std::to_string(getpid()) + "-" + std::to_string(counter++)))
      .string();
}

}  // namespace

void WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary)>& write) {
  const fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) throw ToolError(path, "is a directory; give a file name");
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) throw ToolError(path, "folder does not exist");
  const std::string temporary = TemporaryName(target);
  const TemporaryFile registered(temporary);
  errno = 0;
  const bool written = write(temporary);
  // Saved at once, since the removal below may change errno. Zero means no known reason, and the
  // message then gives none.
  const int write_errno = errno;
  if (!written) {
    fs::remove(temporary, ec);
    throw ToolError(path, std::string("cannot be written") +
                              (write_errno ? std::string(": ") + std::strerror(write_errno) : ""));
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw ToolError(path, "cannot be written: " + ec.message());
  }
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  WriteThroughTemporary(path, [&](const std::string& temporary) {
    std::ofstream out(temporary, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // Closing flushes the buffer, so a disk that fills up at the last moment still shows in the
    // stream state tested next.
    out.close();
    return bool(out);
  });
}

void WritePgmFile(const std::string& path, int width, int height, const uint8_t* pixels) {
  WriteThroughTemporary(path, [&](const std::string& temporary) {
    std::ofstream out(temporary, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels), std::streamsize(size_t(width) * height));
    out.close();
    return bool(out);
  });
}

void PrepareOutputDirectory(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // What counts is that the folder exists now, so one that was already there passes; ec only adds
  // the reason to the message.
  if (!fs::is_directory(dir))
    throw ToolError(dir, "output folder cannot be created" + (ec ? ": " + ec.message() : ""));
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    throw ToolError(dir, std::string("output folder cannot be written: ") + std::strerror(errno));
}

}  // namespace zentrova_tools
