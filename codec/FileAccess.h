// The codec's one small system layer: a file opened by path without ever
// blocking, its type, size and identity from the open descriptor, reads
// and writes at absolute offsets, a flush to the disk, and an advisory
// lock; and for a file written whole, a new file beside it that takes its
// place by a rename. Every call is one of a table of function pointers,
// so that tests can put a failing call in the place of a real one; while
// no test does, the system's own are made straight.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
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
    // A new, empty file in `folder`, named after `name` with an ending no
    // other file has (created exclusively, readable and writable by its
    // owner only), open for writing; `made` is its path.
    std::error_code (*createBeside)(const std::filesystem::path& folder, const std::filesystem::path& name,
                                    NativeHandle& handle, std::filesystem::path& made);
    std::error_code (*setPermissions)(NativeHandle handle, std::uint32_t permissions);
    // Where the system allows it (operation_not_permitted where it does not).
    std::error_code (*setOwner)(NativeHandle handle, std::uint32_t owner, std::uint32_t group);
    // Puts `from` in the place of `to` in one step: `to` names either file, never none.
    std::error_code (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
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

// No error, as std::error_code() gives it, without asking the library for
// the system category on every call: the category is looked up once.
inline const std::error_category* const kSystemCategory = &std::system_category();
inline std::error_code NoError() {
    return kSystemCategory ? std::error_code(0, *kSystemCategory) : std::error_code();
}

}  // namespace vantrel::sys

#if !defined(_WIN32)
#include "FileAccessPosix.h"
#endif

namespace vantrel::sys {

namespace detail {
extern const Calls* active;  // a table a test put in place; none: the system's own
}

// Runs `call` with the table the layer uses now. The system's own table is
// known at compile time on POSIX systems, so a system call is made straight
// from the caller, with one frame fewer for it to return through.
template <class Call>
[[gnu::always_inline]] inline decltype(auto) WithCalls(Call call) {
    if (detail::active) [[unlikely]] return call(*detail::active);
#if defined(_WIN32)
    return call(SystemCalls());
#else
    return call(posix::kCalls);
#endif
}

// The table the layer uses now.
inline const Calls& ActiveCalls() { return detail::active ? *detail::active : SystemCalls(); }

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
std::error_code Remove(const std::filesystem::path& path);
std::error_code FlushFolder(const std::filesystem::path& folder);
std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved);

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
    // A new file beside others in `folder`, as Calls::createBeside makes it.
    static std::error_code CreateBeside(const std::filesystem::path& folder, const std::filesystem::path& name,
                                        File& file, std::filesystem::path& made);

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
    // Lock() after a first attempt that did not take the lock.
    std::error_code LockAfter(const Calls& calls, LockKind kind, bool& held, std::error_code first) const;

    NativeHandle handle_ = 0;
    bool open_ = false;
};

// Inline: every function a system call returns through costs a return the
// processor mispredicts, as its return predictor does not outlast the call.
inline std::error_code File::Open(const std::filesystem::path& path, Access access, File& file) {
    NativeHandle handle = 0;
    if (auto ec = WithCalls([&](const Calls& calls) { return calls.open(path, access, handle); })) return ec;
    file = File();
    file.handle_ = handle;
    file.open_ = true;
    return NoError();
}

inline std::error_code File::Status(FileStatus& status) const {
    return WithCalls([&](const Calls& calls) { return calls.status(handle_, status); });
}

inline std::error_code File::TryLock(LockKind kind, bool& held) const {
    held = false;
    return WithCalls([&](const Calls& calls) { return calls.tryLock(handle_, kind, held); });
}

inline std::error_code File::Lock(LockKind kind, bool& held) const {
    return WithCalls([&](const Calls& calls) {
        held = false;
        const std::error_code ec = calls.tryLock(handle_, kind, held);
        if (!ec && held) [[likely]] return ec;
        return LockAfter(calls, kind, held, ec);
    });
}

inline std::error_code File::Close() {
    if (!open_) return NoError();
    open_ = false;
    return WithCalls([&](const Calls& calls) { return calls.close(handle_); });
}

inline File::~File() { (void)Close(); }

inline std::error_code File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const {
    done = 0;
    while (done < out.size()) {
        std::size_t step = 0;
        auto read = [&](const Calls& calls) { return calls.readAt(handle_, offset + done, out.subspan(done), step); };
        if (auto ec = WithCalls(read)) return ec;
        if (step == 0) break;  // the end of the file
        done += step;
    }
    return NoError();
}

inline std::error_code File::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                                     std::size_t& done) const {
    done = 0;
    while (done < bytes.size()) {
        std::size_t step = 0;
        auto write = [&](const Calls& calls) {
            return calls.writeAt(handle_, offset + done, bytes.subspan(done), step);
        };
        if (auto ec = WithCalls(write)) return ec;
        if (step == 0) return std::make_error_code(std::errc::io_error);  // no progress and no reason
        done += step;
    }
    return NoError();
}

}  // namespace vantrel::sys
