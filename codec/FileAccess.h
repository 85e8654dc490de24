// The codec's one small system layer: a file opened by path without ever
// blocking, its type, size and identity from the open descriptor, reads
// and writes at absolute offsets, a flush to the disk, and an advisory
// lock; and for a file written whole, a new file beside it that takes its
// place by a rename. Every call goes through one table of function
// pointers, the system's own unless a test has put a failing call in the
// place of a real one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "Result.h"

namespace vantrel::sys {

// A file descriptor, or a Windows HANDLE.
using NativeHandle = std::intptr_t;

enum class Access { Read, ReadWrite };
enum class LockKind { Shared, Exclusive };

// What the descriptor says about its file.
struct FileStatus {
    FileKind kind = FileKind::Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t links = 1;       // names (hard links) the file has
    std::uint32_t permissions = 0;  // the mode's permission bits (07777)
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// The calls the layer makes. Each gives an empty error_code on success.
struct Calls {
    std::error_code (*open)(const std::filesystem::path& path, Access access, NativeHandle& handle);
    std::error_code (*status)(NativeHandle handle, FileStatus& status);
    // At most out.size() bytes from `offset`; `done` 0 at the end of the file.
    std::error_code (*readAt)(NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done);
    // At most bytes.size() bytes at `offset`; `done` says how many went.
    std::error_code (*writeAt)(NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                               std::size_t& done);
    std::error_code (*flush)(NativeHandle handle);  // to the disk itself, not only to the system
    // Sets the modification time back, as after putting old bytes back.
    std::error_code (*setModified)(NativeHandle handle, std::int64_t modifiedNs);
    // One attempt that does not wait: `held` false when another holder has it.
    std::error_code (*tryLock)(NativeHandle handle, LockKind kind, bool& held);
    std::error_code (*close)(NativeHandle handle);
    // What the path names now, following symbolic links as open does.
    std::error_code (*pathStatus)(const std::filesystem::path& path, FileStatus& status);
    // A new, empty file in `folder` with no name yet, open for writing and
    // readable and writable by its owner only: a crash leaves nothing of it.
    // operation_not_supported where the system or the file system has none.
    std::error_code (*createUnnamed)(const std::filesystem::path& folder, NativeHandle& handle);
    // Gives a file made by createUnnamed a name in `folder`, of the form
    // NewFileName() says; `made` is its path.
    std::error_code (*linkUnnamed)(NativeHandle handle, const std::filesystem::path& folder,
                                   std::filesystem::path& made);
    // A new, empty file in `folder`, of the form NewFileName() says with an
    // ending no other file has (created exclusively, readable and writable
    // by its owner only), open for writing; `made` is its path.
    std::error_code (*createBeside)(const std::filesystem::path& folder, NativeHandle& handle,
                                    std::filesystem::path& made);
    // The extended attributes of one open file (access control lists among
    // them) given to another; `which` names the one that could not be.
    std::error_code (*copyAttributes)(NativeHandle from, NativeHandle to, std::string& which);
    std::error_code (*setPermissions)(NativeHandle handle, std::uint32_t permissions);
    // Where the system allows it (operation_not_permitted where it does not).
    std::error_code (*setOwner)(NativeHandle handle, std::uint32_t owner, std::uint32_t group);
    // Puts `from` in the place of `to` in one step: `to` names either file, never none.
    std::error_code (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
    // Swaps the files the two paths name, in one step; operation_not_supported
    // where the system or the file system cannot.
    std::error_code (*exchange)(const std::filesystem::path& a, const std::filesystem::path& b);
    std::error_code (*remove)(const std::filesystem::path& path);
    // Flushes the folder's list of names to the disk, as after a rename.
    std::error_code (*flushFolder)(const std::filesystem::path& folder);
    // The path with every symbolic link in it followed: the file itself.
    std::error_code (*resolve)(const std::filesystem::path& path, std::filesystem::path& resolved);
    // The clock a lock is waited by, and the wait between attempts.
    std::chrono::steady_clock::time_point (*now)();
    void (*pause)(std::chrono::milliseconds wait);
    // How long a lock is waited for, and the pause between attempts.
    std::chrono::milliseconds lockWait;
    std::chrono::milliseconds lockRetry;
};

// The system's own calls.
const Calls& SystemCalls();

// Puts `calls` in place of the active table for the life of the object.
// For tests only; not for use while another thread is in the layer.
class ScopedCalls {
public:
    explicit ScopedCalls(const Calls& calls);
    ~ScopedCalls();
    ScopedCalls(const ScopedCalls&) = delete;
    ScopedCalls& operator=(const ScopedCalls&) = delete;

private:
    const Calls* previous_;
};

// Lets a write past the process's file-size limit fail with EFBIG
// instead of ending the process with SIGXFSZ. The program calls it first
// thing; elsewhere a no-op.
void ReportFileSizeLimitAsError();

// What `path` names now (its device and inode tell whether it is still
// the file a descriptor has open).
std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status);

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to);
std::error_code Exchange(const std::filesystem::path& a, const std::filesystem::path& b);
std::error_code Remove(const std::filesystem::path& path);
std::error_code FlushFolder(const std::filesystem::path& folder);
std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved);

// The names of the new files a whole-file save makes: a fixed beginning
// and six characters, whatever the state's own name; `IsNewFileName`
// tells such a name (and those of earlier versions, `.<state>.vantrel-`
// and six characters) from any other.
inline constexpr std::string_view kNewFilePrefix = ".vantrel-";
inline constexpr std::size_t kNewFileEnding = 6;
bool IsNewFileName(const std::filesystem::path& name);

// Removes, from `folder`, the new files of whole-file saves that a crash
// left behind: those no process holds locked. Best effort: nothing to report.
void RemoveLeftovers(const std::filesystem::path& folder);

// An open file, closed when it goes out of scope.
class File {
public:
    File() = default;
    File(File&& other) noexcept : handle_(other.handle_), open_(other.open_) { other.open_ = false; }
    File& operator=(File&& other) noexcept;
    ~File();

    // Opens without waiting for anything: a pipe, a device or a folder
    // opens (and is then told apart by Status()) where the system allows.
    static std::error_code Open(const std::filesystem::path& path, Access access, File& file);
    // A new file in `folder`, as Calls::createUnnamed or, where there is
    // none, Calls::createBeside makes it; `made` empty while it has no name.
    static std::error_code CreateNew(const std::filesystem::path& folder, File& file, std::filesystem::path& made);
    // A name for a file CreateNew made without one; none to do otherwise.
    std::error_code GiveName(const std::filesystem::path& folder, std::filesystem::path& made) const;
    // This file's extended attributes given to `to`.
    std::error_code CopyAttributes(const File& to, std::string& which) const;

    std::error_code Status(FileStatus& status) const;
    // Exactly out.size() bytes from `offset`; `done` fewer at the end of the file.
    std::error_code ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const;
    // All of `bytes` at `offset`; `done` says how many went before a failure.
    std::error_code WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t& done) const;
    std::error_code Flush() const;
    std::error_code SetModified(std::int64_t modifiedNs) const;
    std::error_code SetPermissions(std::uint32_t permissions) const;
    std::error_code SetOwner(std::uint32_t owner, std::uint32_t group) const;
    // Takes the lock, waiting up to the table's lockWait; `held` false when
    // another holder kept it that long. A file system without locks gives
    // `held` true: there is nothing to wait for.
    std::error_code Lock(LockKind kind, bool& held) const;
    // One attempt at the lock, without waiting.
    std::error_code TryLock(LockKind kind, bool& held) const;
    // Closes now and says whether the system reported a failure.
    std::error_code Close();

private:
    NativeHandle handle_ = 0;
    bool open_ = false;
};

}  // namespace vantrel::sys
