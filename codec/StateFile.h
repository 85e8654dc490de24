// Byte access to a state file by absolute offset. The file is opened
// only inside each call; every failure comes back as a message that
// names the file and the cause.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Process.h"

namespace vantrel::statefile {

// Reads bytes [offset, offset + length) of a file of at least `minimumSize`
// bytes, opened for reading only.
Result Read(const std::filesystem::path& path, std::uint32_t offset, std::uint32_t length,
            std::uint32_t minimumSize, std::vector<std::uint8_t>& out);

// Writes each patch in place into a file of at least `minimumSize` bytes,
// then flushes it to disk. The length never changes.
Result Write(const std::filesystem::path& path, const Patches& patches, std::uint32_t minimumSize);

// The system's own calls: open a file by its path, and push a written
// file's data out to the disk before success is reported.
std::FILE* Open(const std::filesystem::path& path, const char* mode);
bool FlushToDisk(std::FILE* file);

}  // namespace vantrel::statefile
