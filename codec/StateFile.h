// Byte access to a state file by absolute offset, safe against what other
// programs do to the file meanwhile. The file is opened only inside each
// call; every failure comes back as an Error that names the file and the
// cause. Any front end that writes bytes into a state file goes through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Backups.h"
#include "Containers.h"
#include "FieldMap.h"
#include "Patches.h"
#include "Result.h"

namespace vantrel {

// Which file was read, what kind of state it is, and what its field block
// held: enough to tell, before a save, whether it is still the same file
// with the same contents.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, ns since the epoch
    container::Format format;
    // Where the field block lies: in the file, or in the data a compressed
    // file holds; and its bytes.
    std::uint64_t spanOffset = 0;
    std::vector<std::uint8_t> span;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

namespace statefile {

// Reads the field block of the state at `path`, under a shared lock:
// finds the kind of state by its content, and notes the file's identity.
// Of an archive of slots, the slot named (see container::Recognise).
Result<FileIdentity> ReadState(const std::filesystem::path& path, std::string_view slot = {});

// Writes the patches (at work-RAM addresses) into the state at `path`,
// where the file's kind puts the work RAM: in place, or for a compressed
// file into the data it holds, written whole. With `loaded`, only into
// the file that was noted then, as long as it still holds what it held;
// without, into the file as the save finds it, read under the same lock.
// - under an exclusive lock for the whole save (Locked when another
//   program keeps it for about two seconds);
// - nothing is written when the file is not the one that was read, or has
//   changed since, or the path names another file now (ChangedSinceOpened),
//   or it is no state Vantrel can write (TooShort, BadFormat);
// - one write per run of consecutive offsets, then a flush to the disk;
// - when a write, the flush or the close fails, the old bytes of what was
//   written go back and are flushed: WriteFailed when that worked and the
//   file is as it was, FailedPartWay when it did not;
// - the length, the span as it must now read, and which file the path
//   names are checked again at the end: ChangedWhileSaving when another
//   program changed or replaced the file meanwhile (locks bind only
//   programs that take them).
// The length never changes. A compressed file is written whole instead:
// the same lock and checks, then a new file beside it (the old one's
// permissions, and owner and group where the process may give them),
// written and flushed; the file is checked once more, and a rename puts
// the new file in its place (through symbolic links, the file they lead
// to), then the folder is flushed. Any failure before the rename removes
// the new file: WriteFailed (NoPermission with `inFolder` for a folder
// that cannot be written), the file as it was. A file with other names
// (hard links) is not written (HardLinked): a new file would replace one
// of them only. Gives the file's identity afterwards, with the field
// block as it now reads; for a file written whole, the new file's.
// The patches are taken by value: a caller done with them moves them in.
// Of an archive of slots, into the slot `loaded` was read from, or
// without `loaded` into `slot`.
// With `backups`, a copy of the file as it is goes there first, when the
// save changes a byte (BackupFailed, with nothing written, when it cannot).
Result<FileIdentity> WriteState(const std::filesystem::path& path, Patches patches, const FileIdentity* loaded,
                                std::string_view slot = {}, const BackupFolder* backups = nullptr);

// Puts the copy `copy` back in the place of the file at `path`, written
// whole as a compressed state is, under the same lock and checks, after a
// copy of what it replaces goes to `backups`.
Result<FileIdentity> RestoreState(const std::filesystem::path& path, const std::filesystem::path& copy,
                                  const BackupFolder& backups);

}  // namespace statefile
}  // namespace vantrel
