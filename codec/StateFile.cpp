#include "StateFile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>

#include "FieldMap.h"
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
    // A lease another program holds on the file makes a non-blocking open
    // give up at once.
    if (ec == std::errc::resource_unavailable_try_again || ec == std::errc::operation_would_block) {
        Error error(ErrorKind::Locked, path, ec);
        error.holder = LockHolder::Unknown;
        return error;
    }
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

// A save that could not get its lock: held by a writer, or, where a
// shared lock can still be had, only by readers.
Error LockedBy(const std::filesystem::path& path, const File& file, sys::LockKind wanted) {
    Error error(ErrorKind::Locked, path);
    bool shared = false;
    if (wanted == sys::LockKind::Exclusive && !file.TryLock(sys::LockKind::Shared, shared) && shared)
        error.holder = LockHolder::Reader;
    return error;
}

// Opens and locks the file and checks that it is a regular file.
std::optional<Error> OpenChecked(const std::filesystem::path& path, sys::Access access, File& file,
                                 sys::FileStatus& status) {
    if (auto ec = File::Open(path, access, file)) return OpenError(path, ec);
    bool held = false;
    const auto lock = access == sys::Access::Read ? sys::LockKind::Shared : sys::LockKind::Exclusive;
    if (auto ec = file.Lock(lock, held)) return Error(ErrorKind::ReadFailed, path, ec);
    if (!held) return LockedBy(path, file, lock);
    if (auto ec = file.Status(status)) return Error(ErrorKind::ReadFailed, path, ec);
    if (status.kind != FileKind::Regular) {
        Error error(ErrorKind::NotRegularFile, path);
        error.found = status.kind;
        return error;
    }
    return std::nullopt;
}

// An open file as the containers read it.
class FileSource final : public ByteSource {
public:
    FileSource(const File& file, std::uint64_t size) : file_(file), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::error_code Read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const override {
        return file_.ReadAt(offset, out, done);
    }

private:
    const File& file_;
    std::uint64_t size_;
};

// What the open file holds; a problem found inside names the file.
Result<container::Found> Recognise(const std::filesystem::path& path, const File& file,
                                   const sys::FileStatus& status, std::string_view slot) {
    auto found = container::Recognise(FileSource(file, status.size), true, slot);
    if (found.failed()) {
        Error error = found.error();
        error.path = path;
        return error;
    }
    return found;
}

// The file's identity with its field block, read from the file or from
// the data a compressed file holds.
Result<FileIdentity> NoteIdentity(const std::filesystem::path& path, const File& file, const sys::FileStatus& status,
                          const container::Found& found) {
    const std::uint64_t at = found.format.workRam + fieldmap::kBlockFirst;
    FileIdentity identity{status.device, status.inode, status.size, status.modifiedNs, found.format, at, {}};
    if (container::Compressed(found.format)) {
        if (found.inside.size() < at + fieldmap::kBlockLength)
            return TooShort(path, found.inside.size(), at + fieldmap::kBlockLength);
        const auto first = found.inside.begin() + static_cast<std::ptrdiff_t>(at);
        identity.span.assign(first, first + fieldmap::kBlockLength);
        return identity;
    }
    // Read onto the stack, then copied: a vector made at its size would be
    // cleared first, for nothing.
    std::array<std::uint8_t, fieldmap::kBlockLength> block;
    std::size_t done = 0;
    if (auto ec = file.ReadAt(at, block, done)) return Error(ErrorKind::ReadFailed, path, ec);
    if (done < block.size()) return TooShort(path, at + done, at + block.size());  // cut short meanwhile
    identity.span.assign(block.begin(), block.end());
    return identity;
}

// Whether the path still names the file the descriptor has open: another
// program may have renamed a new file over it.
bool PathNames(const std::filesystem::path& path, const sys::FileStatus& open) {
    sys::FileStatus named;
    return !sys::PathStatus(path, named) && named.device == open.device && named.inode == open.inode;
}

Error Replaced(ErrorKind kind, const std::filesystem::path& path) {
    Error error(kind, path);
    error.replaced = true;
    return error;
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
    if (OpenChecked(path, sys::Access::ReadWrite, again, now) || now.device != status.device ||
        now.inode != status.inode)
        return RolledBack(path, false, cause);
    const bool restored = PutBack(again, written);
    return RolledBack(path, restored && !again.Close(), cause);
}

}  // namespace

namespace {

// How often a command with no identity of the file opens it again, when
// another save replaced the file while it waited for the lock.
constexpr int kReopens = 8;

// Opens and locks the file the path names once the lock is had: a save
// that went first by a rename has put a new file in the place of the one
// the wait began on.
std::optional<Error> OpenLatest(const std::filesystem::path& path, sys::Access access, File& file,
                                sys::FileStatus& status) {
    for (int attempt = 0;; ++attempt) {
        if (auto error = OpenChecked(path, access, file, status)) return error;
        if (PathNames(path, status)) return std::nullopt;
        if (attempt == kReopens) return Replaced(ErrorKind::ChangedSinceOpened, path);
        (void)file.Close();
    }
}

}  // namespace

Result<FileIdentity> ReadState(const std::filesystem::path& path, std::string_view slot) {
    File file;
    sys::FileStatus status;
    if (auto error = OpenLatest(path, sys::Access::Read, file, status)) return *error;
    auto found = Recognise(path, file, status, slot);
    if (!found.ok()) return found.error();
    return NoteIdentity(path, file, status, found.value());
}

namespace {

// The file that was read, as the descriptor finds it: the same file,
// length and time, and a path that still names it.
std::optional<Error> CheckSameFile(const std::filesystem::path& path, const sys::FileStatus& now,
                                   const FileIdentity& loaded) {
    if (now.device != loaded.device || now.inode != loaded.inode || !PathNames(path, now))
        return Replaced(ErrorKind::ChangedSinceOpened, path);
    if (now.size != loaded.size || now.modifiedNs != loaded.modifiedNs) return Error(ErrorKind::ChangedSinceOpened, path);
    return std::nullopt;
}

// The same bytes where the file was read. Reads the image's old bytes.
std::optional<Error> CheckUnchanged(const std::filesystem::path& path, const File& file, const FileIdentity& loaded,
                                    Image& image) {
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

// The patches, at file offsets, into the open file, checked against what
// `loaded` read; rolled back on a failure.
Result<FileIdentity> WriteInPlace(const std::filesystem::path& path, File& file, const sys::FileStatus& before,
                                  const Patches& patches, const FileIdentity& loaded, const BackupFolder* backups) {
    const Runs runs = GroupRuns(patches);
    const std::uint64_t end = runs.empty() ? 0 : runs.back().end();
    if (before.size < end) return TooShort(path, before.size, end);
    Image image(loaded, runs);
    if (auto error = CheckUnchanged(path, file, loaded, image)) return *error;
    image.after.assign(image.before.get(), image.before.get() + image.length);
    ApplyPatches(patches, image.first, image.after);
    // Patches that change nothing leave the file as it is, its time too.
    if (std::equal(image.after.begin(), image.after.end(), image.before.get())) {
        FileIdentity same{before.device, before.inode, before.size, before.modifiedNs, loaded.format, loaded.spanOffset, {}};
        const auto span = image.SpanAfter();
        same.span.assign(span.begin(), span.end());
        return same;
    }
    if (backups)
        if (auto error = backups->Keep(path, file, before.size)) return *error;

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

    // A field block fits on the stack; a longer span, noted by hand, is read
    // into the heap.
    std::array<std::uint8_t, fieldmap::kBlockLength> block;
    std::unique_ptr<std::uint8_t[]> longer;
    std::uint8_t* reads = block.data();
    if (loaded.span.size() > block.size()) {
        longer = std::make_unique_for_overwrite<std::uint8_t[]>(loaded.span.size());
        reads = longer.get();
    }
    std::size_t done = 0;
    if (auto ec = file.ReadAt(loaded.spanOffset, {reads, loaded.span.size()}, done))
        return RolledBack(path, PutBack(file, written), ec);

    const auto spanAfter = image.SpanAfter();
    // Old bytes put back into a file another program is rewriting would
    // land in the middle of its work, so they are not.
    if (auto error = CheckWritten(path, before, now, {reads, done}, spanAfter)) return *error;
    if (!PathNames(path, now)) return Replaced(ErrorKind::ChangedWhileSaving, path);
    if (auto ec = file.Close()) return RollBackAfterClose(path, now, written, ec);
    FileIdentity after{now.device, now.inode, now.size, now.modifiedNs, loaded.format, loaded.spanOffset, {}};
    if (spanAfter.size() == image.after.size())
        after.span = std::move(image.after);
    else
        after.span.assign(spanAfter.begin(), spanAfter.end());
    return after;
}

// ---- Files written whole ---------------------------------------------------

// The new copy of a file written whole, in the file's folder: without a
// name until it is whole on the disk, where the system allows, so that a
// crash before leaves nothing of it; locked while it is written, so that
// no other save takes it for what a crash left. Removed again unless it
// has taken the file's place.
class NewCopy {
public:
    NewCopy() = default;
    ~NewCopy() {
        (void)file_.Close();
        if (!path_.empty()) (void)sys::Remove(path_);
    }
    NewCopy(const NewCopy&) = delete;
    NewCopy& operator=(const NewCopy&) = delete;

    std::error_code Create(const std::filesystem::path& folder) {
        folder_ = folder;
        if (auto ec = File::CreateNew(folder, file_, path_)) return ec;
        bool held = false;
        return file_.TryLock(sys::LockKind::Exclusive, held);
    }
    std::error_code Name() { return file_.GiveName(folder_, path_); }
    File& file() { return file_; }
    const std::filesystem::path& path() const { return path_; }
    // It is the file now, or holds another program's: not to be removed.
    void Keep() { path_.clear(); }

private:
    File file_;
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// A new file that could not be made in the folder.
Error FolderError(const std::filesystem::path& path, std::error_code ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system) {
        Error error(ErrorKind::NoPermission, path, ec);
        error.inFolder = true;
        return error;
    }
    return Error(ErrorKind::WriteFailed, path, ec);
}

// Whether the patches change any byte of the data, from `workRam` on.
bool Changes(const Patches& patches, std::span<const std::uint8_t> data) {
    return std::any_of(patches.begin(), patches.end(),
                       [&](const Patch& patch) { return data[patch.offset] != patch.value; });
}

// Whether `named` is the file that was read, as its descriptor found it.
bool SameFile(const sys::FileStatus& named, const sys::FileStatus& before) {
    return named.device == before.device && named.inode == before.inode && named.size == before.size &&
           named.modifiedNs == before.modifiedNs;
}

// Puts the new file in the place of the file that was read. Where the
// system swaps two names in one step, the file that comes out must be the
// one that was read: another program's, put there in the last moment,
// goes back. Elsewhere a rename.
std::optional<Error> Place(const std::filesystem::path& path, const std::filesystem::path& real, NewCopy& copy,
                           const sys::FileStatus& before) {
    const auto ec = sys::Exchange(copy.path(), real);
    if (ec == std::errc::operation_not_supported) {
        if (auto renamed = sys::Rename(copy.path(), real)) {
            // Windows: another program has the file open and lets no one replace it.
            if (renamed == std::errc::resource_unavailable_try_again) {
                Error error(ErrorKind::Locked, path, renamed);
                error.holder = LockHolder::Unknown;
                return error;
            }
            return Error(ErrorKind::WriteFailed, path, renamed);
        }
        copy.Keep();
        return std::nullopt;
    }
    if (ec) return Error(ErrorKind::WriteFailed, path, ec);
    sys::FileStatus out;
    if (!sys::PathStatus(copy.path(), out) && SameFile(out, before)) {
        (void)sys::Remove(copy.path());  // the old state, which the path no longer names
        copy.Keep();
        return std::nullopt;
    }
    if (sys::Exchange(copy.path(), real)) {
        // The path holds the new state, and the other program's file has
        // the new file's name: it stays.
        copy.Keep();
        return Replaced(ErrorKind::ChangedWhileSaving, path);
    }
    return Replaced(ErrorKind::ChangedSinceOpened, path);
}

// The file's other names would keep the old file.
Error HardLinked(const std::filesystem::path& path, const sys::FileStatus& before) {
    Error error(ErrorKind::HardLinked, path);
    error.links = before.links;
    return error;
}

// Puts `bytes` in the place of the open file at `path`: a new file beside
// it (the old one's owner, permissions and attributes), written and
// flushed, which takes its place once the file, under the lock, is still
// the one that was opened. Until then a failure removes the new file and
// leaves the old one as it was; a crash leaves one of the two, whole. A
// path through symbolic links replaces the file they lead to. Gives the
// new file's status.
Result<sys::FileStatus> PutWhole(const std::filesystem::path& path, File& file, const sys::FileStatus& before,
                                 std::span<const std::uint8_t> bytes) {
    std::filesystem::path real;
    if (auto ec = sys::Resolve(path, real)) return Error(ErrorKind::WriteFailed, path, ec);
    NewCopy copy;
    if (auto ec = copy.Create(real.parent_path())) return FolderError(path, ec);
    // The owner and group where the system lets this process give them.
    File& out = copy.file();
    if (auto ec = out.SetOwner(before.owner, before.group); ec && ec != std::errc::operation_not_permitted)
        return Error(ErrorKind::WriteFailed, path, ec);
    if (auto ec = out.SetPermissions(before.permissions)) return Error(ErrorKind::WriteFailed, path, ec);
    std::string attribute;
    if (auto ec = file.CopyAttributes(out, attribute)) {
        Error error(ErrorKind::WriteFailed, path, ec);
        error.attribute = std::move(attribute);
        return error;
    }
    std::size_t done = 0;
    if (auto ec = out.WriteAt(0, bytes, done)) return Error(ErrorKind::WriteFailed, path, ec);
    if (auto ec = out.Flush()) return Error(ErrorKind::WriteFailed, path, ec);
    sys::FileStatus written;
    if (auto ec = out.Status(written)) return Error(ErrorKind::WriteFailed, path, ec);
    if (auto ec = copy.Name()) return FolderError(path, ec);
    if (auto ec = out.Close()) return Error(ErrorKind::WriteFailed, path, ec);

    // Locks bind only programs that take them: the file is checked once
    // more, and what another program wrote meanwhile is not replaced.
    sys::FileStatus now;
    if (auto ec = file.Status(now)) return Error(ErrorKind::ReadFailed, path, ec);
    if (now.device != before.device || now.inode != before.inode || !PathNames(path, before) ||
        !PathNames(real, before))
        return Replaced(ErrorKind::ChangedSinceOpened, path);
    if (now.size != before.size || now.modifiedNs != before.modifiedNs) return Error(ErrorKind::ChangedSinceOpened, path);

#if defined(_WIN32)
    // Windows replaces no file that is open, this save's own handle
    // included, where the file system has no POSIX renames: the file is
    // let go once checked.
    (void)file.Close();
#endif
    if (auto error = Place(path, real, copy, before)) return *error;
    // The path names the new file, whole and on the disk. A folder whose
    // names cannot be flushed leaves open only which of the two files,
    // each whole, a crash would keep: nothing to report, or to undo.
    (void)sys::FlushFolder(real.parent_path());
    sys::RemoveLeftovers(real.parent_path());
    return written;
}

// Writes the file again, whole, with the patches (at work-RAM addresses)
// in the data it holds: into a new file beside it, flushed, which takes
// its place once the file, under the lock, is still the one that was
// read. Until then a failure removes the new file and leaves the old one
// as it was; a crash leaves one of the two, whole. A path through
// symbolic links replaces the file they lead to. Patches that change
// nothing leave the file as it is.
Result<FileIdentity> WriteWhole(const std::filesystem::path& path, File& file, const sys::FileStatus& before,
                                const Patches& patches, const FileIdentity& loaded, container::Found found,
                                const BackupFolder* backups) {
    std::vector<std::uint8_t>& inside = found.inside;
    const std::uint64_t workRam = found.format.workRam;
    const std::uint64_t at = workRam + fieldmap::kBlockFirst;
    if (inside.size() < at + fieldmap::kBlockLength) return TooShort(path, inside.size(), at + fieldmap::kBlockLength);
    const std::uint64_t spanEnd = loaded.spanOffset + loaded.span.size();
    if (spanEnd > inside.size() || !std::equal(loaded.span.begin(), loaded.span.end(),
                                               inside.begin() + static_cast<std::ptrdiff_t>(loaded.spanOffset)))
        return Error(ErrorKind::ChangedSinceOpened, path);
    for (const Patch& patch : patches)
        if (workRam + patch.offset >= inside.size()) return TooShort(path, inside.size(), workRam + patch.offset + 1);
    const auto data = std::span(inside).subspan(static_cast<std::size_t>(workRam));
    const auto identity = [&](const sys::FileStatus& status) {
        FileIdentity after{status.device, status.inode, status.size, status.modifiedNs, std::move(found.format), at, {}};
        after.span.assign(inside.begin() + static_cast<std::ptrdiff_t>(at),
                          inside.begin() + static_cast<std::ptrdiff_t>(at + fieldmap::kBlockLength));
        return after;
    };
    if (!Changes(patches, data)) return identity(before);

    if (before.links > 1) return HardLinked(path, before);
    if (backups)
        if (auto error = backups->Keep(path, file, before.size)) return *error;
    ApplyPatches(patches, 0, data);
    auto encoded = container::Encode(found);
    if (encoded.failed()) {
        Error error = encoded.error();
        error.path = path;
        return error;
    }

    auto written = PutWhole(path, file, before, encoded.value());
    if (!written.ok()) return written.error();
    return identity(written.value());
}


}  // namespace

Result<FileIdentity> WriteState(const std::filesystem::path& path, Patches patches, const FileIdentity* loaded,
                                std::string_view slot, const BackupFolder* backups) {
    File file;
    sys::FileStatus before;
    if (auto error = loaded ? OpenChecked(path, sys::Access::ReadWrite, file, before)
                            : OpenLatest(path, sys::Access::ReadWrite, file, before))
        return *error;
    // What the file is now comes first: a file cut short since it was read
    // is reported as that.
    auto found = Recognise(path, file, before, loaded ? std::string_view(loaded->format.slot) : slot);
    if (!found.ok()) return found.error();
    if (loaded) {
        if (auto error = CheckSameFile(path, before, *loaded)) return *error;
        if (found.value().format != loaded->format) return Error(ErrorKind::ChangedSinceOpened, path);
    }

    // Without a load before, the file as it is now, under this lock, is
    // what the save checks against.
    std::optional<FileIdentity> now;
    if (!loaded) {
        auto noted = NoteIdentity(path, file, before, found.value());
        if (!noted.ok()) return noted.error();
        now = std::move(noted.value());
        loaded = &*now;
    }
    if (container::Compressed(found.value().format))
        return WriteWhole(path, file, before, patches, *loaded, std::move(found.value()), backups);
    const std::uint64_t workRam = found.value().format.workRam;
    for (Patch& patch : patches) patch.offset += static_cast<std::uint32_t>(workRam);
    return WriteInPlace(path, file, before, patches, *loaded, backups);
}

Result<FileIdentity> RestoreState(const std::filesystem::path& path, const std::filesystem::path& copy,
                                  const BackupFolder& backups) {
    // The copy is read first: a copy that cannot be read changes nothing.
    File from;
    sys::FileStatus copyStatus;
    if (auto error = OpenChecked(copy, sys::Access::Read, from, copyStatus)) return *error;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(copyStatus.size));
    std::size_t done = 0;
    if (auto ec = from.ReadAt(0, bytes, done)) return Error(ErrorKind::ReadFailed, copy, ec);
    if (done != bytes.size()) return TooShort(copy, done, bytes.size());

    File file;
    sys::FileStatus before;
    if (auto error = OpenLatest(path, sys::Access::ReadWrite, file, before)) return *error;
    if (before.links > 1) return HardLinked(path, before);
    if (auto error = backups.Keep(path, file, before.size)) return *error;
    auto written = PutWhole(path, file, before, bytes);
    if (!written.ok()) return written.error();
    const sys::FileStatus& now = written.value();
    return FileIdentity{now.device, now.inode, now.size, now.modifiedNs, {}, 0, {}};
}

}  // namespace vantrel::statefile
