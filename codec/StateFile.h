// Byte access to a state file by absolute offset, safe against what other
// programs do to the file meanwhile. The file is opened only inside each
// call; every failure comes back as an Error that names the file and the
// cause. Any front end that writes bytes into a state file goes through here.
#pragma once

#include <cstdint>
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
// `minimumSize` bytes, under a shared lock, and notes the file's identity.
Result<FileIdentity> ReadSpan(const std::filesystem::path& path, std::uint32_t offset, std::uint32_t length,
                              std::uint32_t minimumSize);

// Writes the patches in place into the file that `loaded` was noted from,
// as long as it is still that file with the same contents:
// - under an exclusive lock for the whole save (Locked when another
//   program keeps it for about two seconds);
// - nothing is written when the file is not the one that was read, or has
//   changed since (ChangedSinceOpened), is shorter than `minimumSize` or
//   than the patches reach (TooShort);
// - one write per run of consecutive offsets, then a flush to the disk;
// - when a write, the flush or the close fails, the old bytes of what was
//   written go back and are flushed: WriteFailed when that worked and the
//   file is as it was, FailedPartWay when it did not;
// - the length, and the span as it must now read, are checked again at
//   the end: ChangedWhileSaving when another program changed the file
//   meanwhile (locks bind only programs that take them).
// The length never changes. Gives the file's identity afterwards, with
// the span of `loaded` as it now reads.
Result<FileIdentity> WritePatches(const std::filesystem::path& path, const Patches& patches,
                                  const FileIdentity& loaded, std::uint32_t minimumSize);

}  // namespace statefile
}  // namespace vantrel
