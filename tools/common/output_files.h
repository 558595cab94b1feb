// Output files of the tools appear whole or not at all: everything is
// written to a temporary name in the target's folder and renamed into place
// once complete, so a failure never leaves a partial or empty file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zentrova_tools {

// Calls write(temporary_path), which returns false on failure, then renames
// the temporary file to path. Throws ToolError naming path when the folder is
// missing, the writer fails or the rename fails; the temporary file is removed.
void WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary)>& write);

// The bytes as the whole content of path, as above.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);

// An 8-bit binary PGM image, as above.
void WritePgmFile(const std::string& path, int width, int height, const uint8_t* pixels);

// Makes the folder (and its parents) for output and checks that files can be
// created in it; throws ToolError otherwise.
void PrepareOutputDirectory(const std::string& dir);

}  // namespace zentrova_tools
