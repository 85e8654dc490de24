#include "StateFile.h"

#include <algorithm>
#include <optional>

#include "FileAccess.h"

namespace vantrel::statefile {
namespace {

using sys::File;

Error OpenError(const std::filesystem::path& path, std::error_code ec) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return Error(ErrorKind::NotFound, path, ec);
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system)
        return Error(ErrorKind::NoPermission, path, ec);
    if (ec == std::errc::is_a_directory || ec == std::errc::no_such_device_or_address) {
        Error error(ErrorKind::NotRegularFile, path, ec);
        error.found = ec == std::errc::is_a_directory ? FileKind::Folder : FileKind::Other;
        return error;
    }
    return Error(ErrorKind::ReadFailed, path, ec);
}

Error TooShort(const std::filesystem::path& path, std::uint64_t actual, std::uint64_t required) {
    Error error(ErrorKind::TooShort, path);
    error.actualSize = actual;
    error.requiredSize = required;
    return error;
}

// Opens and locks the file and checks that it is a regular file of at
// least `minimumSize` bytes.
std::optional<Error> OpenChecked(const std::filesystem::path& path, sys::Access access, std::uint64_t minimumSize,
                                 File& file, sys::FileStatus& status) {
    if (auto ec = File::Open(path, access, file)) return OpenError(path, ec);
    bool held = false;
    const auto lock = access == sys::Access::Read ? sys::LockKind::Shared : sys::LockKind::Exclusive;
    if (auto ec = file.Lock(lock, held)) return Error(ErrorKind::ReadFailed, path, ec);
    if (!held) return Error(ErrorKind::Locked, path);
    if (auto ec = file.Status(status)) return Error(ErrorKind::ReadFailed, path, ec);
    if (status.kind != FileKind::Regular) {
        Error error(ErrorKind::NotRegularFile, path);
        error.found = status.kind;
        return error;
    }
    if (status.size < minimumSize) return TooShort(path, status.size, minimumSize);
    return std::nullopt;
}

// What was written before a failure, and what it replaced.
struct Written {
    const Runs& runs;
    const std::vector<std::vector<std::uint8_t>>& old;
    std::int64_t modifiedNs;          // the file's time before
    std::vector<std::size_t> counts;  // bytes written of each run
};

// Puts the old bytes back where new ones went, with the old modification
// time, and flushes them. The time is only for the next save's check: a
// file whose time cannot be set back still holds what it held.
bool PutBack(const File& file, const Written& written) {
    bool restored = true;
    for (std::size_t k = 0; k < written.counts.size(); ++k) {
        if (written.counts[k] == 0) continue;
        std::size_t done = 0;
        const std::span<const std::uint8_t> old(written.old[k].data(), written.counts[k]);
        if (file.WriteAt(written.runs[k].offset, old, done)) restored = false;
    }
    if (restored) (void)file.SetModified(written.modifiedNs);
    return !file.Flush() && restored;
}

Error RolledBack(const std::filesystem::path& path, bool restored, std::error_code cause) {
    return Error(restored ? ErrorKind::WriteFailed : ErrorKind::FailedPartWay, path, cause);
}

// After a failed close the descriptor is gone: the file is opened once
// more, under the lock again, to put the old bytes back.
Error RollBackAfterClose(const std::filesystem::path& path, const sys::FileStatus& status, const Written& written,
                         std::error_code cause) {
    File again;
    sys::FileStatus now;
    if (OpenChecked(path, sys::Access::ReadWrite, 0, again, now) || now.device != status.device ||
        now.inode != status.inode)
        return RolledBack(path, false, cause);
    const bool restored = PutBack(again, written);
    return RolledBack(path, restored && !again.Close(), cause);
}

}  // namespace

Result<FileIdentity> ReadSpan(const std::filesystem::path& path, std::uint32_t offset, std::uint32_t length,
                              std::uint32_t minimumSize) {
    File file;
    sys::FileStatus status;
    if (auto error = OpenChecked(path, sys::Access::Read, minimumSize, file, status)) return *error;
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
    if (status.size < end) return TooShort(path, status.size, end);

    FileIdentity identity{status.device, status.inode, status.size, status.modifiedNs, offset,
                          std::vector<std::uint8_t>(length)};
    std::size_t done = 0;
    if (auto ec = file.ReadAt(offset, identity.span, done)) return Error(ErrorKind::ReadFailed, path, ec);
    if (done < length) return TooShort(path, offset + done, end);  // cut short since the check
    return identity;
}

namespace {

// The file that was read, unchanged: the same file, length and time, and
// the same bytes where it was read.
std::optional<Error> CheckUnchanged(const std::filesystem::path& path, const File& file, const sys::FileStatus& now,
                                    const FileIdentity& loaded) {
    if (now.device != loaded.device || now.inode != loaded.inode || now.size != loaded.size ||
        now.modifiedNs != loaded.modifiedNs)
        return Error(ErrorKind::ChangedSinceOpened, path);
    std::vector<std::uint8_t> span(loaded.span.size());
    std::size_t done = 0;
    if (auto ec = file.ReadAt(loaded.spanOffset, span, done)) return Error(ErrorKind::ReadFailed, path, ec);
    if (done != span.size() || span != loaded.span) return Error(ErrorKind::ChangedSinceOpened, path);
    return std::nullopt;
}

bool InSpan(const FileIdentity& identity, std::uint64_t offset) {
    return offset >= identity.spanOffset && offset < identity.spanOffset + identity.span.size();
}

// The bytes the runs replace: from the span where it covers them, from the
// file otherwise.
std::optional<Error> ReadOldBytes(const std::filesystem::path& path, const File& file, const Runs& runs,
                                  const FileIdentity& loaded, std::vector<std::vector<std::uint8_t>>& old) {
    old.resize(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const Run& run = runs[k];
        old[k].resize(run.bytes.size());
        if (InSpan(loaded, run.offset) && InSpan(loaded, run.end() - 1)) {
            std::copy_n(loaded.span.begin() + (run.offset - loaded.spanOffset), run.bytes.size(), old[k].begin());
            continue;
        }
        std::size_t done = 0;
        if (auto ec = file.ReadAt(run.offset, old[k], done)) return Error(ErrorKind::ReadFailed, path, ec);
        if (done != run.bytes.size()) return TooShort(path, run.offset + done, run.end());
    }
    return std::nullopt;
}

// The span of `loaded` with the runs written into it.
std::vector<std::uint8_t> SpanAfter(const FileIdentity& loaded, const Runs& runs) {
    std::vector<std::uint8_t> span = loaded.span;
    for (const Run& run : runs)
        for (std::size_t k = 0; k < run.bytes.size(); ++k)
            if (InSpan(loaded, run.offset + k)) span[run.offset + k - loaded.spanOffset] = run.bytes[k];
    return span;
}

// Whether the file still has its length, and `reads` (the span as it reads
// now) what the save wrote. Another program that cut the file short
// meanwhile shows in its length, or, where the writes made it as long
// again, in the span.
std::optional<Error> CheckWritten(const std::filesystem::path& path, const sys::FileStatus& before,
                                  const sys::FileStatus& now, const std::vector<std::uint8_t>& reads,
                                  const FileIdentity& after) {
    if (now.size == before.size && reads == after.span) return std::nullopt;
    Error error(ErrorKind::ChangedWhileSaving, path);
    error.actualSize = now.size;
    error.requiredSize = before.size;
    return error;
}

}  // namespace

Result<FileIdentity> WritePatches(const std::filesystem::path& path, const Patches& patches,
                                  const FileIdentity& loaded, std::uint32_t minimumSize) {
    const Runs runs = GroupRuns(patches);
    File file;
    sys::FileStatus before;
    if (auto error = OpenChecked(path, sys::Access::ReadWrite, minimumSize, file, before)) return *error;
    const std::uint64_t end = runs.empty() ? 0 : runs.back().end();
    if (before.size < end) return TooShort(path, before.size, end);
    if (auto error = CheckUnchanged(path, file, before, loaded)) return *error;
    std::vector<std::vector<std::uint8_t>> old;
    if (auto error = ReadOldBytes(path, file, runs, loaded, old)) return *error;

    // From the first write on, a failure puts the old bytes back.
    Written written{runs, old, before.modifiedNs, {}};
    for (const Run& run : runs) {
        std::size_t done = 0;
        const auto ec = file.WriteAt(run.offset, run.bytes, done);
        written.counts.push_back(done);
        if (ec) return RolledBack(path, PutBack(file, written), ec);
    }
    if (auto ec = file.Flush()) return RolledBack(path, PutBack(file, written), ec);
    sys::FileStatus now;
    if (auto ec = file.Status(now)) return RolledBack(path, PutBack(file, written), ec);

    std::vector<std::uint8_t> reads(loaded.span.size());
    std::size_t done = 0;
    if (auto ec = file.ReadAt(loaded.spanOffset, reads, done)) return RolledBack(path, PutBack(file, written), ec);
    reads.resize(done);

    FileIdentity after{now.device, now.inode, now.size, now.modifiedNs, loaded.spanOffset, SpanAfter(loaded, runs)};
    // Old bytes put back into a file another program is rewriting would
    // land in the middle of its work, so they are not.
    if (auto error = CheckWritten(path, before, now, reads, after)) return *error;
    if (auto ec = file.Close()) return RollBackAfterClose(path, now, written, ec);
    return after;
}

}  // namespace vantrel::statefile
