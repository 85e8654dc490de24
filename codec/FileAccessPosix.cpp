// The system layer's calls on POSIX systems: descriptors, pread/pwrite,
// fsync (F_FULLFSYNC on macOS) and flock; mkostemp, fchmod, fchown, rename
// and realpath for a file written whole; and the file-size signal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FileAccessPlatform.h"

namespace vantrel::sys {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

std::int64_t ModifiedNs(const struct stat& info) {
#if defined(__APPLE__)
    const auto& time = info.st_mtimespec;
#else
    const auto& time = info.st_mtim;
#endif
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

void Describe(const struct stat& info, FileStatus& status) {
    status.kind = KindOf(info.st_mode);
    status.device = static_cast<std::uint64_t>(info.st_dev);
    status.inode = static_cast<std::uint64_t>(info.st_ino);
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    status.modifiedNs = ModifiedNs(info);
    status.links = static_cast<std::uint64_t>(info.st_nlink);
    status.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
    status.owner = static_cast<std::uint32_t>(info.st_uid);
    status.group = static_cast<std::uint32_t>(info.st_gid);
}

// Makes a pread or pwrite call again while a signal interrupts it, and
// says how many bytes went.
template <class Call>
std::error_code Transfer(Call call, std::size_t& done) {
    ssize_t n = -1;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    if (n < 0) return LastError();
    done = static_cast<std::size_t>(n);
    return {};
}

}  // namespace

namespace platform {

// O_NONBLOCK: opening a pipe or a device never waits for the other end.
// Symbolic links are followed, as the user expects of a path.
std::error_code Open(const std::filesystem::path& path, Access access, NativeHandle& handle) {
    const int mode = access == Access::Read ? O_RDONLY : O_RDWR;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    handle = fd;
    return {};
}


// The stat buffers are left for the system to fill: clearing them first
// costs more than the rest of the call's own work.
std::error_code Status(NativeHandle handle, FileStatus& status) {
    struct stat info;
    if (::fstat(Fd(handle), &info) != 0) return LastError();
    Describe(info, status);
    return {};
}

std::error_code PathStatus(const std::filesystem::path& path, FileStatus& status) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return LastError();
    Describe(info, status);
    return {};
}



std::error_code ReadAt(NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) {
    return Transfer([&] { return ::pread(Fd(handle), out.data(), out.size(), static_cast<off_t>(offset)); }, done);
}

std::error_code WriteAt(NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                        std::size_t& done) {
    return Transfer([&] { return ::pwrite(Fd(handle), bytes.data(), bytes.size(), static_cast<off_t>(offset)); }, done);
}

std::error_code Flush(NativeHandle handle) {
#if defined(__APPLE__)
    // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC does not.
    if (::fcntl(Fd(handle), F_FULLFSYNC) == 0) return {};
#endif
    if (::fsync(Fd(handle)) != 0) return LastError();
    return {};
}

// O_TMPFILE: a file with no name in the folder, mode 0600.
std::error_code CreateUnnamed(const std::filesystem::path& folder, NativeHandle& handle) {
#if defined(O_TMPFILE)
    int fd = -1;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        handle = fd;
        return {};
    }
    // Kernels and file systems without it say so in one of these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return LastError();
#else
    (void)folder;
    (void)handle;
#endif
    return std::make_error_code(std::errc::operation_not_supported);
}

// The new file's name: the fixed beginning and six random characters,
// tried until one is free; linkat never replaces a file. The unnamed file
// is reached through /proc.
std::error_code LinkUnnamed(NativeHandle handle, const std::filesystem::path& folder, std::filesystem::path& made) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    const std::string source = "/proc/self/fd/" + std::to_string(Fd(handle));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(kNewFilePrefix);
        for (std::size_t k = 0; k < kNewFileEnding; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
        const std::filesystem::path path = folder / name;
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            made = path;
            return {};
        }
        if (errno != EEXIST) return LastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// mkostemp: O_CREAT | O_EXCL, mode 0600, here with O_CLOEXEC.
std::error_code CreateBeside(const std::filesystem::path& folder, NativeHandle& handle, std::filesystem::path& made) {
    std::string pattern = (folder / (std::string(kNewFilePrefix) + std::string(kNewFileEnding, 'X'))).native();
    int fd = -1;
    do {
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    handle = fd;
    made = pattern;
    return {};
}

// Every attribute but the security labels, which the system gives the new
// file itself; access control lists are the system.posix_acl_* ones.
std::error_code CopyAttributes(NativeHandle from, NativeHandle to, std::string& which) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(Fd(from), nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? std::error_code() : LastError();
        if (size == 0) return {};
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(Fd(from), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return LastError();  // grown meanwhile: ask again
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.empty() || name.starts_with("security.")) continue;
        const ssize_t size = ::fgetxattr(Fd(from), name.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            which = name;
            return LastError();
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(Fd(from), name.c_str(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(Fd(to), name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            which = name;
            return LastError();
        }
    }
    return {};
}

std::error_code SetPermissions(NativeHandle handle, std::uint32_t permissions) {
    if (::fchmod(Fd(handle), static_cast<mode_t>(permissions)) != 0) return LastError();
    return {};
}

std::error_code SetOwner(NativeHandle handle, std::uint32_t owner, std::uint32_t group) {
    if (::fchown(Fd(handle), static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) return LastError();
    return {};
}

std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
    return {};
}

// renameat2 with RENAME_EXCHANGE, where the kernel and the file system have it.
std::error_code Exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return LastError();
#else
    (void)a;
    (void)b;
#endif
    return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code Remove(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return LastError();
    return {};
}

std::error_code FlushFolder(const std::filesystem::path& folder) {
    int fd = -1;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LastError();
    const std::error_code ec = Flush(fd);
    ::close(fd);
    return ec;
}

std::error_code Resolve(const std::filesystem::path& path, std::filesystem::path& resolved) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return LastError();
    resolved = real.get();
    return {};
}

std::error_code SetModified(NativeHandle handle, std::int64_t modifiedNs) {
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(modifiedNs / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(modifiedNs % 1'000'000'000);
    if (::futimens(Fd(handle), times) != 0) return LastError();
    return {};
}

std::error_code TryLock(NativeHandle handle, LockKind kind, bool& held) {
    const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int result = -1;
    do {
        result = ::flock(Fd(handle), operation);
    } while (result != 0 && errno == EINTR);
    held = result == 0;
    if (held || errno == EWOULDBLOCK) return {};
    return LastError();
}

// The descriptor is gone after close() whatever it reports, so EINTR is
// not retried.
std::error_code Close(NativeHandle handle) {
    if (::close(Fd(handle)) != 0 && errno != EINTR) return LastError();
    return {};
}

}  // namespace platform

void ReportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vantrel::sys
