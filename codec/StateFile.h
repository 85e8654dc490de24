// Byte access to a state file by absolute offset. The file is opened only
// inside each call; every failure comes back as an Error that names the
// file and the cause.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "Patches.h"
#include "Result.h"

namespace vantrel {

// Which file was read, and what it held: enough to tell, before a save,
// whether it is still the same file with the same contents.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, ns since the epoch
    std::uint32_t spanOffset = 0;
    std::vector<std::uint8_t> span;  // the bytes read from spanOffset on
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

namespace statefile {

// Reads bytes [offset, offset + length) of a regular file of at least
// `minimumSize` bytes, and notes the file's identity.
Result<FileIdentity> Read(const std::filesystem::path& path, std::uint32_t offset, std::uint32_t length,
                          std::uint32_t minimumSize);

// Writes the patches in place into a file of at least `minimumSize` bytes,
// one write per run, then flushes it to disk. The length never changes.
// Gives the file's identity afterwards, with `loaded`'s span.
Result<FileIdentity> Write(const std::filesystem::path& path, const Patches& patches, const FileIdentity& loaded,
                           std::uint32_t minimumSize);

// The system's own calls: open a file by its path, and push a written
// file's data out to the disk before success is reported.
std::FILE* Open(const std::filesystem::path& path, const char* mode);
bool FlushToDisk(std::FILE* file);

}  // namespace statefile
}  // namespace vantrel
