#include "StateFile.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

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

// The file's bytes from the start of the span that was read, or of the
// first run, to the end of the later of the two: as the file holds them
// before the save, and as the save leaves them.
struct Image {
    std::uint64_t first = 0;
    std::size_t length = 0;
    std::size_t spanAt = 0;  // where the span that was read lies in the image
    std::size_t spanLength = 0;
    std::unique_ptr<std::uint8_t[]> before;  // read from the file
    std::vector<std::uint8_t> after;

    Image(const FileIdentity& loaded, const Runs& runs) {
        first = runs.empty() ? loaded.spanOffset : runs.front().offset;
        std::uint64_t end = first;
        if (!loaded.span.empty()) {
            first = std::min<std::uint64_t>(first, loaded.spanOffset);
            end = std::max<std::uint64_t>(end, loaded.spanOffset + loaded.span.size());
            spanAt = static_cast<std::size_t>(loaded.spanOffset - first);
            spanLength = loaded.span.size();
        }
        if (!runs.empty()) end = std::max(end, runs.back().end());
        length = static_cast<std::size_t>(end - first);
        before = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    }
    std::span<const std::uint8_t> Before(std::uint64_t offset, std::size_t count) const {
        return {before.get() + (offset - first), count};
    }
    std::span<const std::uint8_t> SpanBefore() const { return {before.get() + spanAt, spanLength}; }
    std::span<const std::uint8_t> After(const Run& run) const { return {after.data() + (run.offset - first), run.length}; }
    std::span<const std::uint8_t> SpanAfter() const { return {after.data() + spanAt, spanLength}; }
};

// What was written before a failure, and what it replaced.
struct Written {
    const Runs& runs;
    const Image& image;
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
        const std::uint32_t offset = written.runs[k].offset;
        if (file.WriteAt(offset, written.image.Before(offset, written.counts[k]), done)) restored = false;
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
// the same bytes where it was read. Reads the image's old bytes.
std::optional<Error> CheckUnchanged(const std::filesystem::path& path, const File& file, const sys::FileStatus& now,
                                    const FileIdentity& loaded, Image& image) {
    if (now.device != loaded.device || now.inode != loaded.inode || now.size != loaded.size ||
        now.modifiedNs != loaded.modifiedNs)
        return Error(ErrorKind::ChangedSinceOpened, path);
    std::size_t done = 0;
    if (auto ec = file.ReadAt(image.first, {image.before.get(), image.length}, done))
        return Error(ErrorKind::ReadFailed, path, ec);
    const auto span = image.SpanBefore();
    if (done != image.length || !std::equal(span.begin(), span.end(), loaded.span.begin(), loaded.span.end()))
        return Error(ErrorKind::ChangedSinceOpened, path);
    return std::nullopt;
}

// Whether the file still has its length, and `reads` (the span as it reads
// now) what the save wrote. Another program that cut the file short
// meanwhile shows in its length, or, where the writes made it as long
// again, in the span.
std::optional<Error> CheckWritten(const std::filesystem::path& path, const sys::FileStatus& before,
                                  const sys::FileStatus& now, std::span<const std::uint8_t> reads,
                                  std::span<const std::uint8_t> span) {
    if (now.size == before.size && std::equal(reads.begin(), reads.end(), span.begin(), span.end())) return std::nullopt;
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
    Image image(loaded, runs);
    if (auto error = CheckUnchanged(path, file, before, loaded, image)) return *error;
    image.after.assign(image.before.get(), image.before.get() + image.length);
    ApplyPatches(patches, image.first, image.after);

    // From the first write on, a failure puts the old bytes back.
    Written written{runs, image, before.modifiedNs, {}};
    written.counts.reserve(runs.size());
    for (const Run& run : runs) {
        std::size_t done = 0;
        const auto ec = file.WriteAt(run.offset, image.After(run), done);
        written.counts.push_back(done);
        if (ec) return RolledBack(path, PutBack(file, written), ec);
    }
    if (auto ec = file.Flush()) return RolledBack(path, PutBack(file, written), ec);
    sys::FileStatus now;
    if (auto ec = file.Status(now)) return RolledBack(path, PutBack(file, written), ec);

    const auto reads = std::make_unique_for_overwrite<std::uint8_t[]>(loaded.span.size());
    std::size_t done = 0;
    if (auto ec = file.ReadAt(loaded.spanOffset, {reads.get(), loaded.span.size()}, done))
        return RolledBack(path, PutBack(file, written), ec);

    const auto spanAfter = image.SpanAfter();
    // Old bytes put back into a file another program is rewriting would
    // land in the middle of its work, so they are not.
    if (auto error = CheckWritten(path, before, now, {reads.get(), done}, spanAfter)) return *error;
    if (auto ec = file.Close()) return RollBackAfterClose(path, now, written, ec);
    FileIdentity after{now.device, now.inode, now.size, now.modifiedNs, loaded.spanOffset, {}};
    if (spanAfter.size() == image.after.size())
        after.span = std::move(image.after);
    else
        after.span.assign(spanAfter.begin(), spanAfter.end());
    return after;
}

}  // namespace vantrel::statefile
